// The raster cache's policy: reuse by bucket and coverage, eviction by last use and by who drew.
#include "engine/RasterCache.h"

#include <cstdlib>
#include <utility>

namespace engine {
bool RasterCache::Covers(const SvgRect& outer, const SvgRect& inner) {
  constexpr float e = 1e-3f;
  return inner.x >= outer.x - e && inner.y >= outer.y - e &&
         inner.x + inner.width <= outer.x + outer.width + e &&
         inner.y + inner.height <= outer.y + outer.height + e;
}

RasterCache::RasterCache(std::function<void(Handle)> freeTexture)
    : m_free(std::move(freeTexture)) {}

RasterCache::~RasterCache() { Clear(); }

void RasterCache::BeginFrame() {
  ++m_frame;
  m_drawnLast.swap(m_drawnNow);
  m_drawnNow.clear();
  for (auto& [key, list] : m_lists)
    for (Raster& r : list) {
      r.waiting = r.drawers;
      r.drawers = 0;
    }
}

const RasterCache::Raster* RasterCache::Find(const std::string& source, int bucket,
                                             const SvgRect& visible, const void* user) {
  LeaveLast(user);
  auto it = m_lists.find(source);
  if (it == m_lists.end()) return nullptr;
  for (Raster& r : it->second)
    if (r.bucket == bucket && Covers(r.part, visible)) {
      r.lastUsed = m_frame;
      NoteDrawn(user, it->second, r);
      return &r;
    }
  return nullptr;
}

const RasterCache::Raster* RasterCache::FindNearest(const std::string& source, int bucket,
                                                    const SvgRect& visible, const void* user) {
  LeaveLast(user);
  auto it = m_lists.find(source);
  if (it == m_lists.end()) return nullptr;
  Raster* best = nullptr;
  const auto distance = [bucket](const Raster& r) {
    // Twice the gap, less one for a larger raster: of two as near, scaling down looks better.
    return 2 * std::abs(r.bucket - bucket) - (r.bucket > bucket ? 1 : 0);
  };
  for (Raster& r : it->second)
    if (Covers(r.part, visible) && (!best || distance(r) < distance(*best))) best = &r;
  if (!best) return nullptr;
  best->lastUsed = m_frame;
  NoteDrawn(user, it->second, *best);
  return best;
}

const RasterCache::Raster* RasterCache::Add(const std::string& source, int bucket,
                                            size_t expectedBytes, const Maker& make,
                                            const void* user) {
  LeaveLast(user);
  // Room is made before rasterising, so the picture and its texture can reuse what is freed.
  MakeRoom(expectedBytes);
  std::optional<Raster> made = make();
  if (!made || !made->texture) return nullptr;
  Raster r = *made;
  r.bucket = bucket;
  r.id = m_nextId++;
  r.lastUsed = m_frame;
  r.drawers = r.waiting = 0;
  m_bytes += r.bytes;
  List& list = m_lists[source];
  list.push_back(r);
  NoteDrawn(user, list, list.back());
  return &list.back();
}

// A sprite starts drawing: the raster it drew last frame is no longer waiting for it.
void RasterCache::LeaveLast(const void* user) {
  auto last = m_drawnLast.find(user);
  if (last == m_drawnLast.end()) return;
  for (Raster& before : *last->second.list)
    if (before.id == last->second.raster && before.waiting > 0) --before.waiting;
  m_drawnLast.erase(last);
}

void RasterCache::NoteDrawn(const void* user, List& list, Raster& r) {
  if (user && m_drawnNow.try_emplace(user, Drawn{&list, r.id}).second) ++r.drawers;
}

// Frees least recently drawn rasters until `incoming` more bytes fit the budget; never one drawn
// in this frame (the frame's own pictures stay, whatever they cost), and one drawn in the last
// frame only once every sprite that drew it then has drawn another raster since: while the camera
// glides those are the sizes just left behind, and keeping them would double what a moving frame
// holds; a picture that four sprites share stays until the last of them has moved on.
void RasterCache::MakeRoom(size_t incoming) {
  while (m_bytes + incoming > Budget()) {
    List* owner = nullptr;
    size_t index = 0;
    int64_t oldest = m_frame;
    for (auto& [key, list] : m_lists)
      for (size_t i = 0; i < list.size(); ++i) {
        const Raster& r = list[i];
        const bool leftBehind = r.lastUsed == m_frame - 1 && r.waiting == 0;
        if ((r.lastUsed < m_frame - 1 || leftBehind) && r.lastUsed < oldest) {
          oldest = r.lastUsed;
          owner = &list;
          index = i;
        }
      }
    if (!owner) return;
    Drop(*owner, index);
    ++m_evictions;
  }
}

void RasterCache::Settle(Handle texture, size_t bytes) {
  for (auto& [key, list] : m_lists)
    for (Raster& r : list) {
      if (r.texture != texture) continue;
      const size_t held = r.bytes;
      const uint64_t id = r.id;
      MakeRoom(bytes > held ? bytes - held : 0);
      // MakeRoom spares the rasters of this frame, but may move others within the list.
      for (Raster& same : list)
        if (same.id == id) {
          m_bytes = m_bytes - same.bytes + bytes;
          same.bytes = bytes;
        }
      return;
    }
}

void RasterCache::Forget(Handle texture) {
  for (auto& [key, list] : m_lists)
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i].texture == texture) {
        Drop(list, i);
        return;
      }
}

void RasterCache::DropUnusedFor(int64_t frames) {
  for (auto& [key, list] : m_lists)
    for (size_t i = list.size(); i-- > 0;)
      if (m_frame - list[i].lastUsed > frames) Drop(list, i);
}

void RasterCache::Drop(List& list, size_t index) {
  if (m_free) m_free(list[index].texture);
  m_bytes -= list[index].bytes;
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  m_freed = true;
}

void RasterCache::Clear() {
  for (auto& [key, list] : m_lists)
    for (Raster& r : list)
      if (m_free) m_free(r.texture);
  m_lists.clear();
  m_drawnLast.clear();
  m_drawnNow.clear();
  m_bytes = 0;
}

int RasterCache::Count() const {
  int n = 0;
  for (const auto& [key, list] : m_lists) n += static_cast<int>(list.size());
  return n;
}

}  // namespace engine
