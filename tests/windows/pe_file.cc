/*
 * Parses a PE image held wholly in memory: the headers and section table first, then the export
 * directory, then the import descriptors with their lookup tables. The directories hold relative
 * virtual addresses, so these go through the section table to become file offsets before the byte
 * reader uses them. An address with no bytes in the file becomes an offset at the file's end, so
 * it fails in the same way as a truncated table: through the reader's one error flag, which the
 * parser tests as it goes.
 */
#include "pe_file.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace wf_test {
namespace {

constexpr uint16_t kPe32Magic = 0x10b;
constexpr uint16_t kPe32PlusMagic = 0x20b;

// Bounds-checked little-endian reads over the file's bytes. A read past the end marks the
// reader bad instead of reading; callers check ok() once a table is done.
class Bytes {
 public:
  explicit Bytes(std::vector<uint8_t> data) : data_(std::move(data)) {}

  uint32_t U8(size_t at) { return Fits(at, 1) ? data_[at] : 0; }
  uint32_t U16(size_t at) { return Fits(at, 2) ? data_[at] | (data_[at + 1] << 8) : 0; }
  uint32_t U32(size_t at) {
    if (!Fits(at, 4)) return 0;
    // Widening each byte before the shift keeps the top one out of an int's sign bit. The bytes 50
    // 45 00 00 read as 0x00004550.
    return uint32_t(data_[at]) | (uint32_t(data_[at + 1]) << 8) | (uint32_t(data_[at + 2]) << 16) |
           (uint32_t(data_[at + 3]) << 24);
  }
  uint64_t U64(size_t at) { return U32(at) | (uint64_t(U32(at + 4)) << 32); }
  // A NUL-terminated string starting at `at`.
  std::string Text(size_t at) {
    std::string text;
    while (Fits(at, 1) && data_[at] != 0) text.push_back(static_cast<char>(data_[at++]));
    if (!Fits(at, 1)) ok_ = false;
    return text;
  }
  bool ok() const { return ok_; }
  size_t size() const { return data_.size(); }

 private:
  // Answers with the lasting flag, not just this check: after one miss every later read gives 0,
  // even in range. Comparing n with the bytes left avoids the wraparound that at + n could have.
  bool Fits(size_t at, size_t n) {
    if (at > data_.size() || data_.size() - at < n) ok_ = false;
    return ok_;
  }

  std::vector<uint8_t> data_;
  bool ok_ = true;
};

struct Section {
  uint32_t virtual_address;
  uint32_t virtual_size;
  uint32_t raw_size;
  uint32_t raw_offset;
};

// Maps a relative virtual address to its file offset through the section table.
class Sections {
 public:
  explicit Sections(std::vector<Section> sections) : sections_(std::move(sections)) {}
  std::optional<size_t> Offset(uint32_t rva) const {
    for (const Section& s : sections_) {
      // Either size can be the larger: raw data is padded to the file alignment, and virtual size
      // also counts zero-filled memory. With address 0x1000, virtual size 0x300, raw size 0x200
      // and raw offset 0x400, RVA 0x1010 maps to 0x410, while 0x1250 has no file bytes.
      const uint32_t span = std::max(s.virtual_size, s.raw_size);
      if (rva >= s.virtual_address && rva - s.virtual_address < span) {
        const uint32_t within = rva - s.virtual_address;
        if (within >= s.raw_size) return std::nullopt;  // in memory only (zero-filled)
        return size_t(s.raw_offset) + within;
      }
    }
    return std::nullopt;
  }

 private:
  std::vector<Section> sections_;
};

}  // namespace

std::optional<PeFile> ReadPeFile(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<PeFile> {
    *error = path + ": " + why;
    return std::nullopt;
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot open");
  Bytes file{
      std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};

  if (file.U16(0) != 0x5A4D) return fail("no MZ header");
  const size_t pe = file.U32(0x3C);
  if (file.U32(pe) != 0x00004550) return fail("no PE signature");
  PeFile out;
  const size_t coff = pe + 4;
  out.machine = static_cast<uint16_t>(file.U16(coff));
  const uint32_t section_count = file.U16(coff + 2);
  const uint32_t optional_size = file.U16(coff + 16);
  out.characteristics = static_cast<uint16_t>(file.U16(coff + 18));
  const size_t optional = coff + 20;
  const uint32_t magic = file.U16(optional);
  if (magic != kPe32Magic && magic != kPe32PlusMagic) return fail("unknown optional header magic");
  out.pe32_plus = magic == kPe32PlusMagic;
  // The data directories: count, then (RVA, size) pairs; 0 is exports, 1 is imports.
  const size_t directories = optional + (out.pe32_plus ? 112 : 96);
  const uint32_t directory_count = file.U32(directories - 4);
  auto directory = [&](uint32_t index) -> uint32_t {
    return index < directory_count ? file.U32(directories + 8 * index) : 0;
  };
  std::vector<Section> table;
  const size_t first_section = optional + optional_size;
  for (uint32_t i = 0; i < section_count; ++i) {
    const size_t s = first_section + 40 * size_t(i);
    // A section header is 40 bytes and stores the virtual size before the address, so the reads
    // are ordered to match Section's fields.
    table.push_back({file.U32(s + 12), file.U32(s + 8), file.U32(s + 16), file.U32(s + 20)});
  }
  if (!file.ok()) return fail("headers run past the end of the file");
  const Sections sections(std::move(table));
  auto at = [&](uint32_t rva) -> size_t {
    const std::optional<size_t> offset = sections.Offset(rva);
    return offset ? *offset : file.size();  // past the end: reads mark the file bad
  };

  if (const uint32_t exports_rva = directory(0)) {
    const size_t e = at(exports_rva);
    out.export_dll_name = file.Text(at(file.U32(e + 12)));
    const uint32_t base = file.U32(e + 16);
    const uint32_t function_count = file.U32(e + 20);
    const uint32_t name_count = file.U32(e + 24);
    const size_t functions = at(file.U32(e + 28));
    const size_t names = name_count ? at(file.U32(e + 32)) : 0;
    const size_t name_ordinals = name_count ? at(file.U32(e + 36)) : 0;
    // Each entry takes 4 bytes, so a real table cannot have more entries than this; the limit
    // keeps a corrupt count from driving the loops below.
    if (function_count > file.size() / 4 || name_count > file.size() / 4)
      return fail("export counts too large");
    // The name table's 16-bit values are indexes into the function table, without the base added.
    // With base 5, index 2 is ordinal 7.
    std::map<uint32_t, std::string> name_of;  // function index -> name
    for (uint32_t i = 0; i < name_count; ++i) {
      name_of[file.U16(name_ordinals + 2 * size_t(i))] =
          file.Text(at(file.U32(names + 4 * size_t(i))));
    }
    for (uint32_t i = 0; i < function_count; ++i) {
      // The index still advances past a gap, so later ordinals stay right: base 1 with an empty
      // middle slot of three gives 1 and 3.
      if (file.U32(functions + 4 * size_t(i)) == 0) continue;  // a gap in the ordinals
      auto name = name_of.find(i);
      out.exports.push_back({base + i, name == name_of.end() ? std::string() : name->second});
    }
    if (!file.ok()) return fail("the export directory runs past the end of the file");
  }

  if (const uint32_t imports_rva = directory(1)) {
    for (size_t d = at(imports_rva);; d += 20) {
      const uint32_t lookup = file.U32(d);
      const uint32_t name_rva = file.U32(d + 12);
      const uint32_t first_thunk = file.U32(d + 16);
      // Must come before the test for the all-zero terminator, because failed reads also give
      // zeros and would pass for a normal end.
      if (!file.ok()) return fail("the import directory runs past the end of the file");
      if (lookup == 0 && name_rva == 0 && first_thunk == 0) break;
      // Descriptors that name the same DLL with the same spelling add to one entry.
      PeImports& dll = out.imports[file.Text(at(name_rva))];
      const size_t thunk_size = out.pe32_plus ? 8 : 4;
      const uint64_t by_ordinal = out.pe32_plus ? (uint64_t(1) << 63) : 0x80000000u;
      // Without a lookup table the first thunk array is read instead; in the file it holds the
      // same entries until a loader overwrites them in memory.
      for (size_t t = at(lookup ? lookup : first_thunk);; t += thunk_size) {
        const uint64_t entry = out.pe32_plus ? file.U64(t) : file.U32(t);
        if (!file.ok()) return fail("an import lookup table runs past the end of the file");
        if (entry == 0) break;
        // The top bit marks an import by ordinal: in a 32-bit image 0x80000010 is ordinal 16.
        // Otherwise the entry is the address of a 2-byte hint followed by the name. A name that
        // runs off the file is caught by the ok() test on the next turn.
        if (entry & by_ordinal) {
          dll.ordinals.insert(static_cast<uint32_t>(entry & 0xFFFF));
        } else {
          dll.names.insert(
              file.Text(at(static_cast<uint32_t>(entry & 0x7FFFFFFF)) + 2));  // after the hint
        }
      }
    }
  }
  return out;
}

}  // namespace wf_test
