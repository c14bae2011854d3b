/*
 * Parses ELF files by hand, for both the 32-bit and 64-bit layouts and either byte order.
 * CheckLibraryFile reads the header and the program header table and compares the ranges they name
 * with the file's real length, so a truncated library gets a clear message. NeededLibraries reads
 * the whole file and follows the dynamic section to the names of the libraries it asks for. Both
 * decode numbers through Fields, which does not check bounds in Get, so a size check has to come
 * before each read.
 */
#include "wfhost/library_file.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace wfhost {
namespace {

constexpr uint32_t kLoadSegment = 1;     // PT_LOAD
constexpr uint32_t kDynamicSegment = 2;  // PT_DYNAMIC
constexpr uint64_t kNeeded = 1;          // DT_NEEDED
constexpr uint64_t kStringTable = 5;     // DT_STRTAB

// Reads little- or big-endian unsigned fields of an ELF header at a byte offset.
class Fields {
 public:
  // Keeps a reference, so the vector must outlive this object and keep its contents.
  Fields(const std::vector<unsigned char>& bytes, bool little) : bytes_(bytes), little_(little) {}
  bool Has(uint64_t offset, uint64_t size) const {
    // Subtracting after the first test avoids offset + size, which could wrap for huge values from
    // a damaged file.
    return offset <= bytes_.size() && size <= bytes_.size() - offset;
  }
  uint64_t Get(uint64_t offset, int size) const {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
      // Takes the most significant byte first in either order: little-endian bytes 34 12 are read
      // from index 1 down, giving 0x12, then 0x1234.
      const unsigned char byte =
          bytes_[static_cast<size_t>(offset) + static_cast<size_t>(little_ ? size - 1 - i : i)];
      value = (value << 8) | byte;
    }
    return value;
  }

 private:
  const std::vector<unsigned char>& bytes_;
  bool little_;
};

bool Fits(uint64_t offset, uint64_t size, uint64_t file_size) {
  return offset <= file_size && size <= file_size - offset;
}

}  // namespace

// True means no shortfall was found, not that the file can be loaded: a file that cannot be opened
// or is not ELF also passes. *error is written only when the answer is false.
bool CheckLibraryFile(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return true;
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  if (end < 0) return true;
  const uint64_t file_size = static_cast<uint64_t>(end);
  in.seekg(0, std::ios::beg);
  std::vector<unsigned char> head(64);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  if (head.size() < 16 || head[0] != 0x7f || head[1] != 'E' || head[2] != 'L' || head[3] != 'F')
    return true;
  const auto fail = [&](const std::string& what) {
    *error =
        path + " is cut short: " + what + " beyond its " + std::to_string(file_size) + " bytes";
    return false;
  };
  const bool wide = head[4] == 2;    // ELFCLASS64
  const bool little = head[5] == 1;  // ELFDATA2LSB
  const size_t header_size = wide ? 64 : 52;
  if (head.size() < header_size) return fail("the ELF header reaches");
  const Fields h(head, little);
  const uint64_t ph_offset = wide ? h.Get(32, 8) : h.Get(28, 4);
  const uint64_t sh_offset = wide ? h.Get(40, 8) : h.Get(32, 4);
  const uint64_t ph_size = h.Get(wide ? 54 : 42, 2);
  const uint64_t ph_count = h.Get(wide ? 56 : 44, 2);
  const uint64_t sh_size = h.Get(wide ? 58 : 46, 2);
  const uint64_t sh_count = h.Get(wide ? 60 : 48, 2);
  // With 64-bit headers at offset 64, 9 entries of 56 bytes need a file of at least 64 + 504 = 568
  // bytes. Passing this also bounds the allocation below by the file size.
  if (!Fits(ph_offset, ph_size * ph_count, file_size))
    return fail("the program header table reaches");
  // Offset 0 means the file has no section header table, which is valid.
  if (sh_offset != 0 && !Fits(sh_offset, sh_size * sh_count, file_size))
    return fail("the section header table reaches");

  std::vector<unsigned char> table(static_cast<size_t>(ph_size * ph_count));
  in.seekg(static_cast<std::streamoff>(ph_offset), std::ios::beg);
  in.read(reinterpret_cast<char*>(table.data()), static_cast<std::streamsize>(table.size()));
  if (static_cast<size_t>(in.gcount()) != table.size())
    return fail("the program header table reaches");
  const Fields t(table, little);
  for (uint64_t i = 0; i < ph_count; ++i) {
    const uint64_t at = i * ph_size;
    // Entries smaller than the layout needs would put these reads past the table, so the scan ends
    // there without an error.
    if (!t.Has(at, wide ? 56 : 32)) break;
    if (t.Get(at, 4) != kLoadSegment) continue;
    const uint64_t offset = wide ? t.Get(at + 8, 8) : t.Get(at + 4, 4);
    // This is the segment's size in the file, not in memory; zero-filled data takes no file bytes
    // and must not count as missing.
    const uint64_t size = wide ? t.Get(at + 32, 8) : t.Get(at + 16, 4);
    if (!Fits(offset, size, file_size)) return fail("a loadable segment reaches");
  }
  return true;
}

// Returns the names in the order of the dynamic entries, or an empty list when the file is not
// ELF, its program headers are cut off or no string table is given.
std::vector<std::string> NeededLibraries(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  if (bytes.size() < 64 || bytes[0] != 0x7f || bytes[1] != 'E' || bytes[2] != 'L' ||
      bytes[3] != 'F')
    return {};
  const bool wide = bytes[4] == 2;
  const Fields f(bytes, bytes[5] == 1);
  const uint64_t ph_offset = wide ? f.Get(32, 8) : f.Get(28, 4);
  const uint64_t ph_size = f.Get(wide ? 54 : 42, 2);
  const uint64_t ph_count = f.Get(wide ? 56 : 44, 2);
  struct Segment {
    uint64_t type, offset, vaddr, size;
  };
  std::vector<Segment> segments;
  for (uint64_t i = 0; i < ph_count; ++i) {
    const uint64_t at = ph_offset + i * ph_size;
    if (!f.Has(at, wide ? 56 : 32)) return {};
    segments.push_back({f.Get(at, 4), wide ? f.Get(at + 8, 8) : f.Get(at + 4, 4),
                        wide ? f.Get(at + 16, 8) : f.Get(at + 8, 4),
                        wide ? f.Get(at + 32, 8) : f.Get(at + 16, 4)});
  }
  // The dynamic section's entries: the names needed, and where their string table is.
  std::vector<uint64_t> names;
  uint64_t strings = 0;
  // A separate flag, since the address itself may be 0.
  bool have_strings = false;
  // An entry is a tag and a value, each half of it: 8 + 8 bytes or 4 + 4.
  const uint64_t entry_size = wide ? 16 : 8;
  for (const Segment& segment : segments) {
    if (segment.type != kDynamicSegment) continue;
    for (uint64_t at = segment.offset; at + entry_size <= segment.offset + segment.size;
         at += entry_size) {
      if (!f.Has(at, entry_size)) break;
      const uint64_t tag = f.Get(at, entry_size / 2);
      const uint64_t value = f.Get(at + entry_size / 2, static_cast<int>(entry_size / 2));
      if (tag == 0) break;  // DT_NULL
      // The value is only an offset into the string table, whose entry may come later, so names
      // are resolved after the scan.
      if (tag == kNeeded) names.push_back(value);
      if (tag == kStringTable) strings = value, have_strings = true;
    }
  }
  if (!have_strings) return {};
  // The table's address, as a place in the file.
  uint64_t table = 0;
  bool found = false;
  for (const Segment& segment : segments) {
    if (segment.type == kLoadSegment && strings >= segment.vaddr &&
        strings - segment.vaddr < segment.size) {
      // For a segment at file offset 0x800 and address 0x1000, a table at address 0x1230 lies at
      // 0x800 + 0x230 = 0xa30 in the file.
      table = segment.offset + (strings - segment.vaddr);
      found = true;
    }
  }
  std::vector<std::string> needed;
  for (const uint64_t name : names) {
    // A name that starts beyond the file ends the list; those already read are still returned.
    if (!found || !f.Has(table, name)) break;
    std::string text;
    // The end of the file and the 4096-byte cap stop a name that has no terminator.
    for (uint64_t at = table + name; at < bytes.size() && bytes[at] != 0 && text.size() < 4096;
         ++at)
      text += static_cast<char>(bytes[at]);
    needed.push_back(text);
  }
  return needed;
}

}  // namespace wfhost
