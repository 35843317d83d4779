// The on-disk cache of built meshes. One file per input hash:
//   header: magic "YSNAVMSH", format version, tile count, input hash,
//           payload size, payload checksum
//   payload: dtNavMeshParams, then per tile (x, y, size, Detour tile bytes)
// A file is trusted only when every header field and the checksum agree;
// anything else is reported as a reason and the caller rebuilds. Files are
// written to a temporary name and renamed, so a crash leaves no half file
// under the real name.
#include <DetourNavMesh.h>

#include <cstring>
#include <fstream>
#include <system_error>

#include "engine/nav/NavInternal.h"

namespace yishou::navdetail {
namespace {

constexpr char kMagic[8] = {'Y', 'S', 'N', 'A', 'V', 'M', 'S', 'H'};
// 2 GiB, still accepted at exactly that size. LoadCache compares against it before allocating a
// buffer for the whole file.
constexpr uint64_t kMaxFile = uint64_t(1) << 31;

// Copied to and from disk as raw bytes, so field order, widths and the machine's byte order are
// part of the format. The fields add up to 8 + 4 + 4 + 8 + 8 + 8 = 40 with no padding, which the
// assert pins down. A changed layout needs a new NavMesh::kFormatVersion.
struct Header {
  char magic[8];
  uint32_t version;
  uint32_t tileCount;
  uint64_t inputHash;
  uint64_t payloadBytes;
  uint64_t checksum;
};
static_assert(sizeof(Header) == 40);

template <class T> void Put(std::vector<unsigned char>& b, const T& v) {
  const auto* p = reinterpret_cast<const unsigned char*>(&v);
  b.insert(b.end(), p, p + sizeof(T));
}

// Bounds-checked cursor over the payload. A failed Get moves nothing, and memcpy is used because
// values sit at unaligned offsets.
struct Reader {
  const unsigned char* p;
  size_t left;
  template <class T> bool Get(T& v) {
    if (left < sizeof(T)) return false;
    std::memcpy(&v, p, sizeof(T));
    p += sizeof(T);
    left -= sizeof(T);
    return true;
  }
};

}  // namespace

// Word-at-a-time multiply-xorshift hash: fast over megabytes of vertices,
// good enough to key a cache and to catch damaged bytes.
uint64_t Hash64(const void* data, size_t bytes, uint64_t seed) {
  const auto* p = static_cast<const unsigned char*>(data);
  // The length goes into the start state because the tail is zero-padded: three zero bytes and
  // four zero bytes give the same tail word and would otherwise hash alike.
  uint64_t h = seed ^ (0x9E3779B97F4A7C15ull * (bytes + 1));
  auto mix = [&h](uint64_t w) {
    h ^= w * 0xBF58476D1CE4E5B9ull;
    h = (h << 27 | h >> 37) * 0x94D049BB133111EBull + 0x632BE59BD9B4E019ull;
  };
  size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    mix(w);
  }
  // The last 0 to 7 bytes, lowest first. With 11 bytes the loop takes one word and bytes 8, 9 and
  // 10 land at shifts 0, 8 and 16.
  uint64_t tail = 0;
  for (size_t k = 0; i + k < bytes; ++k) tail |= uint64_t(p[i + k]) << (8 * k);
  mix(tail);
  h ^= h >> 31;
  return h;
}

std::filesystem::path CacheFile(const std::filesystem::path& dir, uint64_t inputHash) {
  char name[40];
  std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(inputHash));
  return dir / name;
}

// Fills a local mesh and moves it into out at the very end, so on false out is untouched and why
// holds the reason.
bool LoadCache(const std::filesystem::path& file, uint64_t inputHash, BuiltMesh& out, std::string& why) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    why = "no cache file";
    return false;
  }
  const uint64_t size = std::filesystem::file_size(file, ec);
  // The lower bound keeps the header copy inside the buffer and stops size - sizeof(Header) from
  // wrapping below.
  if (ec || size < sizeof(Header) || size > kMaxFile) {
    why = "cache file has a bad size";
    return false;
  }
  std::ifstream f(file, std::ios::binary);
  std::vector<unsigned char> bytes(size);
  if (!f.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) {
    why = "cache file could not be read";
    return false;
  }
  Header h;
  std::memcpy(&h, bytes.data(), sizeof h);
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) { why = "cache file has no navmesh magic"; return false; }
  if (h.version != NavMesh::kFormatVersion) { why = "cache file is of another format version"; return false; }
  if (h.inputHash != inputHash) { why = "cache file is for other input"; return false; }
  if (h.payloadBytes != size - sizeof(Header)) { why = "cache file is truncated or padded"; return false; }
  const unsigned char* payload = bytes.data() + sizeof(Header);
  // Seeded with the input hash, so the same payload under another hash fails too. The header is
  // not covered; a wrong tileCount is caught by the tile loop or by the leftover check after it.
  if (Hash64(payload, h.payloadBytes, inputHash) != h.checksum) { why = "cache file checksum mismatch"; return false; }

  Reader r{payload, size_t(h.payloadBytes)};
  BuiltMesh m;
  if (!r.Get(m.params)) { why = "cache file payload too short"; return false; }
  for (uint32_t i = 0; i < h.tileCount; ++i) {
    TileBlob t;
    uint32_t n = 0;
    // n comes from the file: it must be large enough for the dtMeshHeader copied below and no
    // larger than what is left, or the assign would read past the buffer.
    if (!r.Get(t.x) || !r.Get(t.y) || !r.Get(n) || n < sizeof(dtMeshHeader) || n > r.left) {
      why = "cache file tile table is damaged";
      return false;
    }
    t.data.assign(r.p, r.p + n);
    r.p += n;
    r.left -= n;
    dtMeshHeader mh;
    std::memcpy(&mh, t.data.data(), sizeof mh);
    if (mh.magic != DT_NAVMESH_MAGIC || mh.version != DT_NAVMESH_VERSION) {
      why = "cache file holds a foreign tile";
      return false;
    }
    // The polygon total is not stored in the file but summed again from the tile headers.
    m.polygons += mh.polyCount;
    m.tiles.push_back(std::move(t));
  }
  // Leftover bytes mean tileCount was too low: with 5 tiles stored and a count of 4, the fifth
  // remains unread.
  if (r.left != 0 || m.tiles.empty()) { why = "cache file payload does not match its tile count"; return false; }
  out = std::move(m);
  return true;
}

// The payload has no field tags, so the order and types put here must match LoadCache's reads
// exactly.
bool SaveCache(const std::filesystem::path& file, uint64_t inputHash, const BuiltMesh& built, std::string& why) {
  std::vector<unsigned char> payload;
  Put(payload, built.params);
  for (const TileBlob& t : built.tiles) {
    Put(payload, t.x);
    Put(payload, t.y);
    Put(payload, uint32_t(t.data.size()));
    payload.insert(payload.end(), t.data.begin(), t.data.end());
  }
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.version = NavMesh::kFormatVersion;
  h.tileCount = uint32_t(built.tiles.size());
  h.inputHash = inputHash;
  h.payloadBytes = payload.size();
  h.checksum = Hash64(payload.data(), payload.size(), inputHash);

  std::error_code ec;
  // The result is not checked here: if the directory is missing, the open fails and the flush test
  // below reports it.
  std::filesystem::create_directories(file.parent_path(), ec);
  std::filesystem::path tmp = file;
  tmp += ".tmp";
  {
    // The inner scope closes the stream before the rename.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(&h), sizeof h);
    f.write(reinterpret_cast<const char*>(payload.data()), std::streamsize(payload.size()));
    if (!f.flush()) {
      why = "could not write " + tmp.string();
      std::filesystem::remove(tmp, ec);
      return false;
    }
  }
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    // The message is taken first because remove overwrites ec.
    why = "could not rename the cache file: " + ec.message();
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace yishou::navdetail
