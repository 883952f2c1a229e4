// The layout of TOQ.HLP, shared by the viewer and the tool that builds the
// file: a 280-byte index of 70 four-byte entries, then the pages, each a
// height and width word and its lines ended by FFh, FEh n c being n times c.
#pragma once
#include <cstdint>

constexpr int kHelpIndexEntries = 70;
constexpr int kHelpEntryBytes = 4;
constexpr int kHelpIndexBytes = kHelpIndexEntries * kHelpEntryBytes;
constexpr int kHelpHeaderBytes = 4;
constexpr uint8_t kHelpLineEnd = 0xFF;
constexpr uint8_t kHelpRun = 0xFE;
constexpr int kHelpMinSize = 2;
constexpr int kHelpMaxHeight = 25;
constexpr int kHelpMaxWidth = 80;
constexpr int kHelpLineMax = 80;                // characters of an expanded line
constexpr uint32_t kHelpAddressable = 0x10000;  // offsets are 16-bit
// A page's window is two rows and four columns larger than the page; on the
// smallest screen, 80 x 24, that leaves room for these.
constexpr int kHelpFitHeight = 22;
constexpr int kHelpFitWidth = 76;
constexpr const char* kHelpFileName = "TOQ.HLP";
