// Several files on the headless screen: the first file opened as the editing
// loop opens it, then command keys dispatched one by one until the script is
// used up, so that a test can read the screen as the last command left it.
#pragma once
#include <string>
#include <vector>

#include "editor_screen.h"

class SeveralFilesTest : public EditorScreenTest {
   protected:
    void SetUp() override;

    // Loads name (of the scratch directory) into slot 0 in the edit window.
    void open_first(const std::string& name);
    // Runs the keys through the dispatcher (command keys only; their dialogs
    // read the rest of the script) until the script is used up.
    void run(const std::vector<uint16_t>& keys);
    // Alt-O, "Open other file", the name typed into the chooser.
    static std::vector<uint16_t> open_other(const std::string& name);
    // The chooser's field with a name typed and accepted.
    static std::vector<uint16_t> chosen(const std::string& name);

    int current() const;
    // The attributes of the edit text in the current and in the other pane.
    static constexpr uint8_t kNormal = 0x1F;
    static constexpr uint8_t kHighlight = 0x17;
};

// "p1\r\np2\r\n..." up to n lines: a text whose rows say which file it is.
std::string lines_of(const std::string& prefix, int n);
