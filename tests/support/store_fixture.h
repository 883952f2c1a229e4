// A fresh text store on a block of a chosen size, in a scratch directory of
// its own (files to load, the swap file, saved files), with helpers to load a
// text, find a position by its index and check the store's invariants.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "file_bytes.h"
#include "store/store.h"

class StoreTest : public ::testing::Test, public ScratchDir {
   protected:
    void SetUp() override;
    void TearDown() override;

    // Starts again on a block of the given number of paragraphs.
    void setup(uint32_t paragraphs);
    // Loads bytes as the current slot's file (empty store: slot 0).
    int load(const std::string& bytes, const std::string& name = "t.txt");
    int load_here(const std::string& bytes, const std::string& name);  // into the current slot
    // Loads dir + name (dir_ when dir is empty), on disk or not, as the file
    // of an empty store.
    int open_file(const std::string& name, const std::string& dir = "");
    // Opens one more slot after the current one and loads bytes into it, as
    // the Other command does (stash, room, insert, load).
    int load_other(const std::string& bytes, const std::string& name);
    // Current, WindowTop set to Top, as a fresh view does.
    void init_positions();
    // The position of the index-th byte of the current text, from Top.
    TextPos pos_at(uint32_t index);
    int64_t index_of(const TextPos& p);  // byte index in the current text
    // Types at Current through the pending insert, flushed every 1000 bytes
    // and at the end.
    void type(const std::string& typed);
    std::string text(int slot = -1);     // the current slot when -1
    void expect_ok();                    // invariant check, reported on failure

    View view_;

   private:
    int load_into_slot(const std::string& dir, const std::string& name);
};

uint32_t paragraphs_for_text_area(uint32_t bytes);  // a block with at least that area

// The position of the index-th byte of the current text, and back.
TextPos text_pos_at(uint32_t index);
int64_t text_index_of(const TextPos& p);
