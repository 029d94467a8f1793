// Reading a launched host's journal: the lines after a mark, where the view
// was last placed, the COM apartment at a call, and lines reduced to what a
// sequence check compares.
#ifndef NYVEL_TESTS_PROCESS_HOST_JOURNAL_H_
#define NYVEL_TESTS_PROCESS_HOST_JOURNAL_H_

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/journal.h"

// The lines from index |mark| on.
inline std::vector<JournalEntry> Since(const std::vector<JournalEntry>& journal,
                                       size_t mark) {
  if (mark >= journal.size()) return {};
  return std::vector<JournalEntry>(journal.begin() + mark, journal.end());
}

// The last ViewPlaced line, if any.
inline std::optional<JournalEntry> LastViewPlaced(
    const std::vector<JournalEntry>& journal) {
  std::vector<JournalEntry> placed = EntriesOf(journal, "ViewPlaced");
  if (placed.empty()) return std::nullopt;
  return placed.back();
}

// The COM apartment that the one |call| line of |journal| records ("main-sta",
// "none", ...), or what is wrong with the lines of that call.
inline std::string ApartmentAt(const std::vector<JournalEntry>& journal,
                               const std::string& call) {
  const std::vector<JournalEntry> lines = EntriesOf(journal, call);
  if (lines.size() != 1) {
    return std::to_string(lines.size()) + " lines of " + call;
  }
  return lines.front().Get("apartment");
}

// "TopLevelWindowProc 0x1d consumed=0": the hook's line as sequences compare
// it.
inline std::string HookLine(const JournalEntry& entry) {
  char text[96];
  std::snprintf(text, sizeof(text), "TopLevelWindowProc 0x%llx consumed=%lld",
                entry.Number("message"), entry.Number("consumed"));
  return text;
}

inline uintptr_t Handle(HWND window) {
  return reinterpret_cast<uintptr_t>(window);
}

// What a placement of the view at the origin of |window|'s client area with
// its full size looks like, and what the line says, for side-by-side output.
struct Placement {
  uintptr_t parent;
  long long x, y, width, height;
  bool operator==(const Placement& other) const {
    return parent == other.parent && x == other.x && y == other.y &&
           width == other.width && height == other.height;
  }
};

inline std::ostream& operator<<(std::ostream& out, const Placement& p) {
  return out << "parent=0x" << std::hex << p.parent << std::dec << " at ("
             << p.x << "," << p.y << ") " << p.width << "x" << p.height;
}

inline Placement FillingClientArea(HWND window) {
  RECT client = {};
  GetClientRect(window, &client);
  return {Handle(window), 0, 0, client.right, client.bottom};
}

inline Placement PlacementOf(const JournalEntry& entry) {
  return {entry.Handle("parent"), entry.Number("x"), entry.Number("y"),
          entry.Number("width"), entry.Number("height")};
}

#endif  // NYVEL_TESTS_PROCESS_HOST_JOURNAL_H_
