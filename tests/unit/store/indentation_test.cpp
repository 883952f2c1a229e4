// The indentation each file gets when it is loaded: tabs when its indented
// lines mostly begin with a tab or it is a makefile, else "tab conversion".
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "settings/setup_values.h"
#include "store/load.h"
#include "store_fixture.h"

namespace {

class Indentation : public StoreTest {};

TEST_F(Indentation, ComesFromTheIndentedLinesOrTheName) {
    struct Case {
        const char* name;
        std::string file;
        bool tabs_when_converting;  // the answer with "tab conversion" on (spaces)
    };
    const Case cases[] = {
        {"t.c", "int f() {\n\treturn 0;\n}\n", true},
        {"t.py", "def f():\n    return 0\n", false},
        {"t.c", "\ta\n\tb\n    c\n", true},     // mostly tabs
        {"t.c", "\ta\n    b\n    c\n", false},  // mostly blanks
        {"t.c", "\ta\n    b\n", false},         // as many of each: the setting
        {"t.txt", "no indentation\nat all\n", false},
        {"t.txt", "", false},
        {"t.c", "a\r\n\tb\r\n\tc\r\n", true},    // CR LF lines
        {"Makefile", "all:\n    echo\n", true},  // a makefile indents with tabs anyway
        {"makefile", "", true},
        {"GNUmakefile", "", true},
        {"rules.mk", "", true},
        {"Makefile.txt", "", false},
        {".mk", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.file);
        for (int conversion : {1, 0}) {
            ::setup().tab_conversion = static_cast<uint16_t>(conversion);
            ASSERT_EQ(load(c.file, c.name), 1);
            // Without tab conversion every file indents with tabs.
            EXPECT_EQ(indents_with_tabs(store_state().current_slot),
                      conversion == 0 || c.tabs_when_converting);
        }
    }
}

TEST_F(Indentation, ANewMakefileIndentsWithTabs) {
    ::setup().tab_conversion = 1;
    for (const char* name : {"Makefile", "new.txt"}) {
        empty_store();
        FileSlot& slot = store_state().slots[0];
        std::snprintf(slot.path, kPathMax, "%s", dir_.c_str());
        std::snprintf(slot.name, kNameMax, "%s", name);
        ASSERT_EQ(load_file(&view_), 1);
        EXPECT_EQ(view_.new_file, 1);
        EXPECT_EQ(indents_with_tabs(0), std::string(name) == "Makefile") << name;
    }
}

}  // namespace
