#pragma once

// Grid rows asked for by a freshly built page before its page-loaded event has run wait for that
// event.  The event's handler shows the form again and may read the grid's data again; rows
// answered before it would be out of date at once, and the browser would load them twice.  A
// page that never sends the event (its socket cannot open) still gets its rows: the wait ends
// after the server's limit.  The held work is kept as pieces, never as a parked thread or stack;
// it goes to the session's queue, behind the event, when the wait ends.  Its own lock: taken by
// form code and by the I/O thread that ends a wait that ran out.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class TFacetPageLoadGate {
public:
  using TPiece = std::function<void()>;

  // `AMaxHeld` pieces at most wait; any more run at once.
  explicit TFacetPageLoadGate(std::size_t AMaxHeld) : FMaxHeld(AMaxHeld) {}

  // A page was built: work asked for from now on waits for its page-loaded event.  Returns what
  // still waited for an earlier page's event, to be queued again (it then waits for this one's).
  std::vector<TPiece> PageBuilt();
  // What a held piece needs: nothing when the piece may run now; else the piece was kept, and
  // when it is the first of this page the caller starts the wait's limit for that page (the
  // number to hand to Open).
  struct THeld {
    bool Kept = false;
    std::optional<std::uint64_t> StartLimit;
  };
  THeld Hold(TPiece APiece);
  // The page-loaded event runs: the wait ends and the held pieces are returned, to run next.
  std::vector<TPiece> Open();
  // The limit of page `APage` ran out: the same, when that page's wait is still on.
  std::vector<TPiece> Open(std::uint64_t APage);
  // The session ends: the held pieces are dropped.
  void Drop();

private:
  std::vector<TPiece> OpenLocked();

  const std::size_t FMaxHeld;
  std::mutex FLock;
  bool FWaiting = false;
  bool FLimitStarted = false;
  std::uint64_t FPage = 0;
  std::vector<TPiece> FHeld;
};
