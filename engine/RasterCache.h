// The SVG rasters the renderer keeps: per picture and size bucket, under a byte budget, with the
// bookkeeping of which sprite drew which raster this frame and the last, so that a raster goes
// once every sprite that drew it has moved on. Textures are made and freed through callbacks, so
// the policy is plain C++ and is tested without a display.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/SvgInfo.h"

namespace engine {

/// Rasters of pictures, least recently drawn freed first when over budget.
class RasterCache {
 public:
  /// A texture made by the renderer; the cache only hands it back to be freed.
  using Handle = void*;

  /// One picture rasterised at one size bucket, whole or only the part `part` (natural pixels).
  struct Raster {
    Handle texture = nullptr;   ///< the renderer's texture
    int width = 0, height = 0;  ///< texels that map onto `part`
    int bucket = 0;             ///< size bucket it was made for
    SvgRect part;               ///< the part of the picture it covers
    size_t bytes = 0;           ///< memory it holds
    uint64_t id = 0;            ///< unique for the cache's lifetime
    int64_t lastUsed = 0;       ///< the frame that last drew it
    int drawers = 0;            ///< sprites that drew it in this frame
    int waiting = 0;            ///< sprites that drew it last frame and have drawn nothing since
  };

  /// Makes a raster (texture, size, part, bytes); none when the picture cannot be rasterised.
  using Maker = std::function<std::optional<Raster>()>;

  /// Whether `outer` holds all of `inner` (to a thousandth of a natural pixel).
  static bool Covers(const SvgRect& outer, const SvgRect& inner);

  /// `freeTexture` releases a texture the cache drops.
  explicit RasterCache(std::function<void(Handle)> freeTexture);
  ~RasterCache();
  RasterCache(const RasterCache&) = delete;
  RasterCache& operator=(const RasterCache&) = delete;

  /// A fixed budget in bytes; 0 goes back to the default one.
  void SetBudget(size_t bytes) { m_budget = bytes; }
  /// The budget that applies while none is set (the renderer sets it from the screen's size).
  void SetDefaultBudget(size_t bytes) { m_defaultBudget = bytes; }
  /// The budget in force.
  size_t Budget() const { return m_budget ? m_budget : m_defaultBudget; }

  /// Starts a frame: what was drawn in the one before becomes "the last frame".
  void BeginFrame();
  /// Frames begun so far.
  int64_t Frame() const { return m_frame; }

  /// The raster of `source` at `bucket` that covers `visible`, noted as drawn by `user` (any
  /// stable address per sprite; null notes nothing); null when there is none.
  const Raster* Find(const std::string& source, int bucket, const SvgRect& visible,
                     const void* user);
  /// Of the rasters of `source` that cover `visible`, the one whose bucket is nearest `bucket`
  /// (the larger of two as near), noted as drawn by `user`; null when none covers it.
  const Raster* FindNearest(const std::string& source, int bucket, const SvgRect& visible,
                            const void* user);
  /// Makes room for `expectedBytes`, then stores what `make` gives, noted as drawn by `user`.
  const Raster* Add(const std::string& source, int bucket, size_t expectedBytes, const Maker& make,
                    const void* user);
  /// A raster stored before its pixels were made (holding none) now holds `bytes`; room is made
  /// for them as for a new raster, never at the cost of one drawn in this frame.
  void Settle(Handle texture, size_t bytes);
  /// Frees the raster whose texture is `texture`, if any.
  void Forget(Handle texture);
  /// Frees every raster no sprite drew in the last `frames` frames.
  void DropUnusedFor(int64_t frames);
  /// Frees everything (the textures' renderer is going away).
  void Clear();

  /// Bytes held by all rasters.
  size_t Bytes() const { return m_bytes; }
  /// Number of rasters held.
  int Count() const;
  /// Rasters freed to keep within the budget since the cache was made.
  int64_t Evictions() const { return m_evictions; }
  /// True once after anything was freed (the renderer then hands memory back to the system).
  bool TakeFreed() { return std::exchange(m_freed, false); }

 private:
  using List = std::vector<Raster>;
  struct Drawn {
    List* list = nullptr;
    uint64_t raster = 0;
  };
  void LeaveLast(const void* user);
  void NoteDrawn(const void* user, List& list, Raster& r);
  void MakeRoom(size_t incoming);
  void Drop(List& list, size_t index);

  std::function<void(Handle)> m_free;
  std::unordered_map<std::string, List> m_lists;
  std::unordered_map<const void*, Drawn> m_drawnLast, m_drawnNow;
  size_t m_bytes = 0;
  size_t m_budget = 0;
  size_t m_defaultBudget = size_t{16} << 20;
  int64_t m_frame = 0;
  int64_t m_evictions = 0;
  uint64_t m_nextId = 1;
  bool m_freed = false;
};

}  // namespace engine
