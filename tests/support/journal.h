// Reading the stand-in engine's journal: in-process, or from the file a
// launched program appended to.
#ifndef NYVEL_TESTS_SUPPORT_JOURNAL_H_
#define NYVEL_TESTS_SUPPORT_JOURNAL_H_

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One journal line: a call and its fields, values unescaped.
struct JournalEntry {
  std::string call;
  std::vector<std::pair<std::string, std::string>> fields;

  // The value of |key|; empty when the line has no such field.
  std::string Get(const std::string& key) const;
  bool Has(const std::string& key) const;
  // The value of |key| read as a number (decimal or 0x hexadecimal).
  long long Number(const std::string& key) const;
  // The value of |key| read as a handle or pointer.
  uintptr_t Handle(const std::string& key) const;
};

JournalEntry ParseJournalLine(const std::string& line);

// Every line the stand-in engine has recorded in this process.
std::vector<JournalEntry> InProcessJournal();

// Every line of a journal file; a missing file reads as empty.
std::vector<JournalEntry> ReadJournalFile(const std::wstring& path);

// The entries whose call is |call|, in order.
std::vector<JournalEntry> EntriesOf(const std::vector<JournalEntry>& journal,
                                    const std::string& call);

// Just the call names, in order, leaving out those listed in |ignored|.
std::vector<std::string> CallsOf(const std::vector<JournalEntry>& journal,
                                 const std::vector<std::string>& ignored = {});

#endif  // NYVEL_TESTS_SUPPORT_JOURNAL_H_
