#include "tests/support/journal.h"

#include <algorithm>
#include <cstdlib>

#include "stand_ins/engine/stand_in_control.h"
#include "tests/support/temp_folder.h"

namespace {

// Each '%' followed by at least two characters is replaced by the byte those two hex digits give,
// so "a%3Db" becomes "a=b"; a '%' nearer the end is kept as it is.
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(),
                                           nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

// With a key repeated on one line, the first occurrence wins.
std::string JournalEntry::Get(const std::string& key) const {
  for (const auto& field : fields) {
    if (field.first == key) return field.second;
  }
  return {};
}

bool JournalEntry::Has(const std::string& key) const {
  return std::any_of(fields.begin(), fields.end(),
                     [&](const auto& field) { return field.first == key; });
}

// strtoll with base 0 takes decimal or 0x-prefixed hex, and a missing key reads as 0.
long long JournalEntry::Number(const std::string& key) const {
  return std::strtoll(Get(key).c_str(), nullptr, 0);
}

uintptr_t JournalEntry::Handle(const std::string& key) const {
  return static_cast<uintptr_t>(std::strtoull(Get(key).c_str(), nullptr, 0));
}

// "Foo\tpid=12\tx" gives call "Foo" with fields pid="12" and x=""; empty parts from doubled tabs
// are skipped.
JournalEntry ParseJournalLine(const std::string& line) {
  JournalEntry entry;
  size_t start = 0;
  bool first = true;
  // The <= lets the part after the last tab be read, and an empty line still yields an entry whose
  // call is empty.
  while (start <= line.size()) {
    size_t end = line.find('\t', start);
    if (end == std::string::npos) end = line.size();
    std::string part = line.substr(start, end - start);
    if (first) {
      entry.call = part;
      first = false;
    } else if (!part.empty()) {
      size_t equals = part.find('=');
      entry.fields.emplace_back(part.substr(0, equals),
                                equals == std::string::npos
                                    ? std::string()
                                    : Unescape(part.substr(equals + 1)));
    }
    start = end + 1;
  }
  return entry;
}

std::vector<JournalEntry> InProcessJournal() {
  std::vector<JournalEntry> journal;
  const int count = StandInJournalCount();
  for (int i = 0; i < count; ++i) {
    // The first call, with no buffer, only asks for the length; the line is then fetched into
    // length+1 bytes for the terminator, and that terminator is trimmed off afterwards.
    int length = StandInJournalLine(i, nullptr, 0);
    if (length < 0) break;
    std::string line(length + 1, '\0');
    StandInJournalLine(i, line.data(), length + 1);
    line.resize(length);
    journal.push_back(ParseJournalLine(line));
  }
  return journal;
}

std::vector<JournalEntry> ReadJournalFile(const std::wstring& path) {
  std::vector<JournalEntry> journal;
  const std::string content = ReadSharedFile(path);
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    // A line still being written has no line end yet: leave it for later.
    if (end == std::string::npos) break;
    journal.push_back(ParseJournalLine(content.substr(start, end - start)));
    start = end + 1;
  }
  return journal;
}

std::vector<JournalEntry> EntriesOf(const std::vector<JournalEntry>& journal,
                                    const std::string& call) {
  std::vector<JournalEntry> entries;
  for (const JournalEntry& entry : journal) {
    if (entry.call == call) entries.push_back(entry);
  }
  return entries;
}

std::vector<std::string> CallsOf(const std::vector<JournalEntry>& journal,
                                 const std::vector<std::string>& ignored) {
  std::vector<std::string> calls;
  for (const JournalEntry& entry : journal) {
    if (std::find(ignored.begin(), ignored.end(), entry.call) ==
        ignored.end()) {
      calls.push_back(entry.call);
    }
  }
  return calls;
}
