#include "server/Facet.Session.PageLoad.h"

#include <utility>

std::vector<TFacetPageLoadGate::TPiece> TFacetPageLoadGate::PageBuilt() {
  std::lock_guard guard(FLock);
  std::vector<TPiece> earlier = OpenLocked();
  FWaiting = true;
  FLimitStarted = false;
  ++FPage;
  return earlier;
}

TFacetPageLoadGate::THeld TFacetPageLoadGate::Hold(TPiece APiece) {
  std::lock_guard guard(FLock);
  THeld held;
  if (!FWaiting || FHeld.size() >= FMaxHeld)
    return held;
  FHeld.push_back(std::move(APiece));
  held.Kept = true;
  if (!std::exchange(FLimitStarted, true))
    held.StartLimit = FPage;
  return held;
}

std::vector<TFacetPageLoadGate::TPiece> TFacetPageLoadGate::Open() {
  std::lock_guard guard(FLock);
  return OpenLocked();
}

std::vector<TFacetPageLoadGate::TPiece> TFacetPageLoadGate::Open(std::uint64_t APage) {
  std::lock_guard guard(FLock);
  if (APage != FPage)
    return {};
  return OpenLocked();
}

void TFacetPageLoadGate::Drop() {
  // Freed outside the lock: a piece may hold the last reference to a connection.
  std::vector<TPiece> dropped;
  {
    std::lock_guard guard(FLock);
    FWaiting = false;
    dropped.swap(FHeld);
  }
}

std::vector<TFacetPageLoadGate::TPiece> TFacetPageLoadGate::OpenLocked() {
  FWaiting = false;
  return std::exchange(FHeld, {});
}
