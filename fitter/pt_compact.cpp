// The product-term allocator's compaction steps, macrocell shuffles and
// last-resort moves, the writing of its result into the design, and the
// merges of a buried output with an input pin.
//
// Every compaction move goes through MoveSlot, FreeSlot or a grouped
// change that is undone when a macrocell whose terms are placed would no
// longer find one of its PTIDs in a slot it can take: no compaction step
// takes a product term out of the window of a macrocell that uses it. The
// last-resort moves keep a change only when the terms of the outputs placed
// before still fit; otherwise the allocator's state is restored.
#include <algorithm>
#include <string>
#include <utility>

#include "fitter/blk_data.h"
#include "fitter/pt_allocate.h"
#include "fitter/rules_file.h"
#include "fitter/setup.h"
#include "plamodel/design_tables.h"
#include "plamodel/equation.h"
#include "plamodel/message.h"
#include "plamodel/pla_in.h"
#include "plamodel/records.h"
#include "plamodel/signal_list.h"
#include "plamodel/str_list.h"

namespace {

// A missing record or signal gives an empty string rather than null, so the result can be copied
// into a std::string or joined into a message directly.
const char* NameOf(const SignalRec* r) { return r && r->signal ? r->signal->GetName() : ""; }

// Compares without regard to order, by equal counts plus membership of a in b. That is enough only
// for lists without duplicates: {3,3} against {3,4} would pass. Two empty lists count as the same,
// so a caller that needs real members must test for that itself.
bool SameMembers(const CountedList& a, const CountedList& b) {
    if (a.Count() != b.Count()) return false;
    for (int k = 1; k <= a.Count(); ++k)
        if (!b.Contains(a[k])) return false;
    return true;
}

// The window position of macrocell m that holds the slot, 0 when none.
int WindowPosition(const PT_ALLOCATE& a, int m, int slot) {
    for (int p = 1; p <= PT_ALLOCATE::WindowSize; ++p)
        if (a.Slot(m, p) == slot) return p;
    return 0;
}

}  // namespace

// ================================================================== compaction

void PT_ALLOCATE::CompactPTID() {
    // The order matters: removing duplicate copies first opens slots that the later steps look for
    // when they move terms downwards. Each step runs once, so room opened by a later step is not
    // offered again to an earlier one.
    CompactAlgorithm2();
    CompactAlgorithm3();
    CompactAlgorithm4();
    CompactAlgorithm5();
    CompactAlgorithm6();
}

// Two copies of one PTID in a window: the copy nobody else reaches goes.
void PT_ALLOCATE::CompactAlgorithm2() {
    for (int m = 0; m < Macrocells; ++m) {
        // A macrocell still missing a term is passed over, since its duplicates are judged only
        // once its whole set is in place.
        if (!TermsPlaced(m)) continue;
        int own[WindowSize + 1];
        for (int p = 1; p <= WindowSize; ++p) {
            // This is a picture of the window taken before anything is freed for m; foreign terms
            // and free slots both become -1. It goes stale as copies are freed, which is why
            // freeIfHeld looks at the slot again.
            int t = ptidVal[Slot(m, p)];
            own[p] = t >= 0 && mcellPTIDs[m].Contains(t) ? t : -1;
        }
        // A macrocell takes a pair as a whole, so the copy in a pair can stand in for a single one
        // only if the other half is free or also belongs to m. A single slot has no partner and
        // passes.
        auto partnerTakes = [&](int position) {
            int partner = PartnerPosition(m, position);
            int t = partner ? ptidVal[Slot(m, partner)] : -1;
            return t < 0 || mcellPTIDs[m].Contains(t);
        };
        // With three copies at positions 2, 5 and 9, handling 2 may already have freed 5 and 9;
        // the later comparison of 5 with 9 must then find nothing to free.
        auto freeIfHeld = [&](int position, int t) {
            if (ptidVal[Slot(m, position)] == t) FreeSlot(Slot(m, position));
        };
        for (int i = 1; i < WindowSize; ++i) {
            if (own[i] < 0) continue;
            for (int j = i + 1; j <= WindowSize; ++j) {
                if (own[j] != own[i]) continue;
                int t = own[i];
                // SlotUsers leaves m itself out, so an empty list means that m alone uses this
                // copy.
                CountedList ui = SlotUsers(m, i, t), uj = SlotUsers(m, j, t);
                bool pi = PartnerPosition(m, i) != 0, pj = PartnerPosition(m, j) != 0;
                // Of two single copies the higher one goes first. If both have other users, one
                // goes only when the same macrocells use both; otherwise each copy may serve a
                // macrocell that the other cannot reach. Two copies that both sit in pairs match
                // no branch and stay.
                if (!pi && !pj) {
                    if (uj.Empty())
                        freeIfHeld(j, t);
                    else if (ui.Empty())
                        freeIfHeld(i, t);
                    else if (SameMembers(ui, uj))
                        freeIfHeld(j, t);
                } else if (!pi && pj) {
                    // Between a single slot and a pair, the single copy is the one given up,
                    // provided nobody else uses it and m can still take the pair.
                    if (ui.Empty() && partnerTakes(j)) freeIfHeld(i, t);
                } else if (pi && !pj) {
                    if (uj.Empty() && partnerTakes(i)) freeIfHeld(j, t);
                }
            }
        }
    }
}

// A single slot's PTID moves to the lowest free slot that every macrocell
// using it still reaches.
void PT_ALLOCATE::CompactAlgorithm3() {
    // Windows are taken to start at higher slots for higher macrocells. The first slot of the
    // highest user is therefore the lowest slot worth trying, and users below it reach that far as
    // well. MoveSlot has the last word and refuses a move that would cost a placed macrocell its
    // term.
    for (int m = 0; m < Macrocells; ++m) {
        if (!Occupied(m)) continue;
        for (int p = WindowSize; p >= 1; --p) {
            int s = Slot(m, p);
            int t = ptidVal[s];
            if (PartnerPosition(m, p) || t < 0 || !mcellPTIDs[m].Contains(t)) continue;
            int h = m;
            // The scan runs from the farthest macrocell that shares this position down towards m,
            // so the first hit is the highest user. Without one, h stays m.
            for (int u = m + ShareDown(m, p); u > m; --u)
                if (u < Macrocells && UsesPTID(u, t)) {
                    h = u;
                    break;
                }
            for (int s2 = Slot(h, 1); s2 < s; ++s2) {
                int p2 = WindowPosition(*this, m, s2);
                if (!p2) continue;
                int q2 = PartnerPosition(m, p2);
                // A pair is used only when both halves are free, and the term goes to its lower
                // slot. Whatever the outcome, s2 jumps to the upper half: after slots 20 and 21
                // the search goes on at 22.
                if (q2) {
                    int partner = Slot(m, q2);
                    bool moved = ptidVal[s2] < 0 && ptidVal[partner] < 0 && MoveSlot(s, std::min(s2, partner));
                    s2 = std::max(s2, partner);
                    if (moved) break;
                } else if (ptidVal[s2] < 0 && MoveSlot(s, s2)) {
                    break;
                }
            }
        }
    }
}

// A pair with one half used: its PTID moves to a free single slot that all
// its users reach, or two single slots used by the same macrocells move
// into the pair.
void PT_ALLOCATE::CompactAlgorithm4() {
    for (int m = 0; m < Macrocells; ++m) {
        if (!Occupied(m)) continue;
        for (int p = WindowSize; p >= 1; --p) {
            int q = PartnerPosition(m, p);
            // Each pair is met once, at its lower position, and is handled only when that half
            // holds a term of m and the other half is free.
            if (!q || q < p) continue;
            int first = Slot(m, p), second = Slot(m, q);
            int t = ptidVal[first];
            if (t < 0 || !mcellPTIDs[m].Contains(t) || ptidVal[second] >= 0) continue;
            CountedList users = SlotUsers(m, p, t);
            // hi and lo become the highest and lowest macrocells using the term, m included. Their
            // windows bound the slots that all users share: from the later of the first slots of m
            // and hi, up to but not including the last slot of lo.
            int hi = m, lo = m;
            for (int k = 1; k <= users.Count(); ++k) {
                hi = std::max(hi, users[k]);
                if (users[k] < m) lo = lo == m ? users[k] : std::min(lo, users[k]);
            }
            int start = std::max(Slot(m, 1), Slot(hi, 1)), end = Slot(lo, WindowSize);
            int reachLo = m - ShareUp(m, p), reachHi = m + ShareDown(m, p);
            std::vector<std::pair<int, CountedList>> recorded;
            bool freeMet = false;
            for (int s = start; s < end && !freeMet; ++s) {
                int p2 = WindowPosition(*this, m, s);
                if (!p2 || PartnerPosition(m, p2)) continue;
                if (ptidVal[s] < 0) {
                    // The first free single slot ends the search even if MoveSlot refuses it, so
                    // the exchange further down is tried only when no free single slot was found
                    // in the range.
                    freeMet = true;
                    MoveSlot(first, s);
                    continue;
                }
                int t2 = ptidVal[s];
                CountedList list = SlotUsers(m, p2, t2);
                // One user beyond the reach of the pair is enough to rule this term out, since
                // moving it into the pair would take it out of that macrocell's window. The
                // cleared list marks it as unsuitable.
                for (int k = 1; k <= list.Count(); ++k)
                    if (list[k] < reachLo || list[k] > reachHi) {
                        list.Clear();
                        break;
                    }
                // m is added so that two terms compare equal only if m uses both or neither. A
                // term that m alone uses keeps an empty list and is therefore not taken into the
                // pair.
                if (!list.Empty() && mcellPTIDs[m].Contains(t2)) list.Append(m);
                recorded.emplace_back(s, list);
            }
            if (freeMet) continue;
            bool done = false;
            for (size_t i = 0; i < recorded.size() && !done; ++i)
                for (size_t j = i + 1; j < recorded.size() && !done; ++j) {
                    // Both halves of a pair are taken together, so the two terms must have exactly
                    // the same users.
                    if (recorded[i].second.Empty() || !SameMembers(recorded[i].second, recorded[j].second)) continue;
                    int a = recorded[i].first, b = recorded[j].first;
                    // Suppose t sits in pair slot 20 with 21 free, and the single slots 22 and 26
                    // match. Their terms move to 20 and 21, t moves to 22, and 26 becomes free.
                    // The changes go in as one group because the states in between could leave a
                    // macrocell without a term. A refusal lets the next combination be tried.
                    done = ApplyChange({{first, ptidVal[a]}, {second, ptidVal[b]}, {a, t}, {b, -1}});
                }
        }
    }
}

// A pair that no following macrocell uses moves to the lowest free places.
void PT_ALLOCATE::CompactAlgorithm5() {
    for (int m = 0; m < Macrocells; ++m) {
        if (!Occupied(m)) continue;
        int p = WindowSize;
        while (p >= 1) {
            int q = PartnerPosition(m, p);
            if (!q) {
                --p;
                continue;
            }
            int lower = std::min(p, q), upper = std::max(p, q);
            // The next position is set before any of the skips below, so that a pair left alone
            // cannot be visited again.
            p = lower - 1;
            int tLower = ptidVal[Slot(m, lower)], tUpper = ptidVal[Slot(m, upper)];
            if (tLower < 0 && tUpper < 0) continue;
            // Only higher macrocells are looked at here, because a move to lower slots can take
            // the term out of their windows. Lower users are guarded by ApplyChange.
            bool shared = false;
            for (int u = m + 1; u <= m + ShareDown(m, lower) && u < Macrocells && !shared; ++u)
                shared = (tLower >= 0 && UsesPTID(u, tLower)) || (tUpper >= 0 && UsesPTID(u, tUpper));
            if (shared) continue;
            bool two = tLower >= 0 && tUpper >= 0;
            // With one term this is that term; with two it is the upper one, and tLower then goes
            // into the second half of a free pair.
            int only = tUpper >= 0 ? tUpper : tLower;
            // Freeing the old pair and filling the new places form one change, so a refused move
            // leaves both terms where they were.
            std::vector<std::pair<int, int>> change = {{Slot(m, lower), -1}, {Slot(m, upper), -1}};
            int firstSingle = 0;
            bool placed = false;
            for (int p2 = 1; p2 < lower && !placed; ++p2) {
                int q2 = PartnerPosition(m, p2);
                if (q2) {
                    // The target pair must lie wholly below the old one and be free in both
                    // halves, even for a single term.
                    if (q2 > p2 && q2 < lower && ptidVal[Slot(m, p2)] < 0 && ptidVal[Slot(m, q2)] < 0) {
                        change.emplace_back(Slot(m, p2), only);
                        if (two) change.emplace_back(Slot(m, q2), tLower);
                        placed = true;
                    }
                } else if (ptidVal[Slot(m, p2)] < 0) {
                    // One term takes the first free single slot. Two terms need two of them, so
                    // the first is only remembered: with singles free at positions 3 and 7, tLower
                    // goes to 3 and tUpper to 7. A free pair met in between is taken instead.
                    if (!two) {
                        change.emplace_back(Slot(m, p2), only);
                        placed = true;
                    } else if (!firstSingle) {
                        firstSingle = p2;
                    } else {
                        change.emplace_back(Slot(m, firstSingle), tLower);
                        change.emplace_back(Slot(m, p2), tUpper);
                        placed = true;
                    }
                }
            }
            // The first pair that finds no room ends the work on this macrocell; the pairs below
            // it are not tried.
            if (!placed) break;
            ApplyChange(change);
        }
    }
}

// The start of a window that the next occupied macrocell cannot reach is
// filled with terms that only this macrocell or a lower one uses.
void PT_ALLOCATE::CompactAlgorithm6() {
    for (int m = 0; m < Macrocells - 1; ++m) {
        if (!Occupied(m)) continue;
        // Without an occupied macrocell above m, the last one of the LAB stands in as the
        // neighbour, so lim is still defined.
        int n = Macrocells - 1;
        for (int u = m + 1; u < Macrocells; ++u)
            if (Occupied(u)) {
                n = u;
                break;
            }
        // Counts the window positions in front of the neighbour's window, at most 16. If m starts
        // at slot 20 and n at slot 28, lim is 8, and positions 1 to 8 of m are out of n's reach.
        int lim = std::min(WindowSize, Slot(n, 1) - Slot(m, 1));
        // True when exactly one macrocell uses the term and it is m or a lower one. A term shared
        // by m and m-1 fails, because two users are counted.
        auto soleLowUser = [&](int position, int t) {
            CountedList users = SlotUsers(m, position, t);
            if (UsesPTID(m, t)) users.Append(m);
            return users.Count() == 1 && users[1] <= m;
        };
        for (int q = 1; q <= lim; ++q) {
            int sq = Slot(m, q);
            if (PartnerPosition(m, q) || ptidVal[sq] >= 0) continue;
            bool moved = false;
            // Terms are fetched from the far end of the window first, so the slots vacated are
            // those that the following macrocells are more likely to reach.
            for (int p = WindowSize - 1; p >= lim && p > q && !moved; --p) {
                int t = ptidVal[Slot(m, p)];
                if (PartnerPosition(m, p) || t < 0 || !soleLowUser(p, t)) continue;
                moved = MoveSlot(Slot(m, p), sq);
            }
            if (moved) continue;
            // If no single term could be moved, a full pair used by no other macrocell is split:
            // one term goes to the free slot at q, the other to a second free single slot beyond
            // lim. This costs two single slots but gives back a whole pair, and it happens only
            // when both parts are found.
            int pair = 0;
            for (int p = WindowSize - 1; p >= lim && p > q && !pair; --p) {
                int partner = PartnerPosition(m, p);
                if (!partner || partner < p) continue;
                int a = ptidVal[Slot(m, p)], b = ptidVal[Slot(m, partner)];
                if (a < 0 || b < 0 || !mcellPTIDs[m].Contains(a)) continue;
                if (!SlotUsers(m, p, a).Empty() || !SlotUsers(m, partner, b).Empty()) continue;
                pair = p;
            }
            int single = 0;
            for (int p = WindowSize - 1; p >= lim + 1 && !single; --p)
                if (!PartnerPosition(m, p) && ptidVal[Slot(m, p)] < 0 && Slot(m, p) != sq) single = p;
            if (!pair || !single) continue;
            int partner = PartnerPosition(m, pair);
            int a = ptidVal[Slot(m, pair)], b = ptidVal[Slot(m, partner)];
            ApplyChange({{sq, a}, {Slot(m, single), b}, {Slot(m, pair), -1}, {Slot(m, partner), -1}});
        }
    }
}

// ================================================================== macrocell shuffles

int PT_ALLOCATE::CompactMCELL() {
    // Closes gaps by moving outputs to lower macrocells, then places their terms again from the
    // gap upwards. Where terms do not fit, the outputs from that macrocell on move back towards
    // higher numbers. Returns 0 when there was nothing to do or an output had to leave its
    // macrocell, otherwise the last macrocell of the range.
    MESSAGE::Trace("PT_ALLOCATE::CompactMCELL");
    int e = -1;
    for (int m = 0; m < Macrocells - 1 && e < 0; ++m)
        if (!Occupied(m)) e = m;
    if (e < 0) return 0;
    int last = Macrocells - 1;
    // The range stops in front of the first fixed output, because the shuffles do not check for
    // fixed outputs themselves and would mark them as placed by the allocator. With a gap at 3 and
    // a fixed output on 9, macrocells 3 to 8 take part.
    for (int m = e + 1; m < Macrocells; ++m)
        if (Occupied(m) && datain[static_cast<size_t>(dp[m])].placed == 1) {
            last = m - 1;
            break;
        }
    if (last - e < 2) return 0;
    ShuffleUpMCELL(e, last);
    for (int m = e; m < last;) {
        if (!Occupied(m)) {
            ++m;
            continue;
        }
        int r = dp[m];
        FindMcellCommonForward(m);
        RemoveAlreadyPlacedPTID(m);
        if (PlaceMcellPT(m)) {
            datain[static_cast<size_t>(r)].mcell = m;
            ++m;
            continue;
        }
        int k = ShuffleDownMCELL(m, last);
        if (!k) {
            // Nothing moves up to make room: the output leaves its macrocell.
            EmptyMacrocell(m);
            OP_DATA& d = datain[static_cast<size_t>(r)];
            d.mcell = -1;
            d.assigned = 0;
            d.ptidsPlaced = 0;
            return 0;
        }
        // The output that failed now sits k macrocells higher, so the loop resumes exactly there
        // and tries its terms again in the new window.
        m += k;
    }
    return last;
}

// Moves outputs to lower macrocells while keeping their order: each goes to the lowest free
// macrocell it may use above the one its predecessor got. With first at 3 and outputs on 5 and 7
// that nothing refuses, they end on 3 and 4, and 4 is returned. The result is first - 1 when the
// range holds no output. The caller must keep fixed outputs out of the range.
int PT_ALLOCATE::ShuffleUpMCELL(int first, int last) {
    MESSAGE::Trace("PT_ALLOCATE::ShuffleUpMCELL");
    rippedOut_.Clear();
    int target = first - 1;
    for (int m = first + 1; m <= last; ++m) {
        if (!Occupied(m)) continue;
        int r = dp[m];
        int to = m;
        for (int t = target + 1; t < m; ++t)
            if (!Occupied(t) && !McellOOB(t, r)) {
                to = t;
                break;
            }
        if (to < m) {
            // The slots are released while m still holds its record and terms; r was read
            // beforehand because the macrocell is emptied before the output is assigned again.
            RipoutMcellForward(m);
            EmptyMacrocell(m);
            AssignMCELL(r, to);
            OP_DATA& d = datain[static_cast<size_t>(r)];
            d.placed = -1;
            // The old slots belong to another window, so the terms count as unplaced until they
            // are laid out again.
            d.ptidsPlaced = 0;
        }
        target = to;
    }
    return target;
}

// Moves all outputs from m to last up by one common distance k, the smallest that McellOOB accepts
// for all of them, and returns k. Returns 0 without changing anything when last is occupied, the
// range is empty or no distance fits.
int PT_ALLOCATE::ShuffleDownMCELL(int m, int last) {
    MESSAGE::Trace("PT_ALLOCATE::ShuffleDownMCELL");
    if (Occupied(last)) return 0;
    int h = -1;
    for (int s = last; s >= m && h < 0; --s)
        if (Occupied(s)) h = s;
    if (h < 0) return 0;
    int k = 1;
    for (;; ++k) {
        // The highest output sets the limit: with h at 5 and last at 8, k can be at most 3.
        if (h + k > last) return 0;
        bool allowed = true;
        for (int s = m; s <= h && allowed; ++s) allowed = !Occupied(s) || !McellOOB(s + k, dp[s]);
        if (allowed) break;
    }
    // Going from the top down keeps each target free. For k = 1 and outputs on 4 and 5, 5 moves to
    // 6 before 4 moves to 5; the other order would overwrite a macrocell still in use.
    for (int s = h; s >= m; --s) {
        if (!Occupied(s)) continue;
        int r = dp[s];
        EmptyMacrocell(s);
        AssignMCELL(r, s + k);
        OP_DATA& d = datain[static_cast<size_t>(r)];
        d.placed = -1;
        d.ptidsPlaced = 0;
    }
    return k;
}

// ================================================================== last-resort moves

void PT_ALLOCATE::ResetZeroBonded() {
    MESSAGE::Trace("PT_ALLOCATE::ResetZeroBonded");
    // The outputs are disturbed only if at least one has no macrocell or lacks a slot for some
    // term.
    bool needed = false;
    for (const OP_DATA& d : datain) needed = needed || d.mcell < 0 || !d.ptidsPlaced;
    if (!needed) return;
    // Outputs that share no term with a neighbour may move freely.
    for (int m = 0; m < Macrocells; ++m) {
        if (!Occupied(m) || datain[static_cast<size_t>(dp[m])].placed == 1) continue;
        bool shared = false;
        for (int p = 1; p <= WindowSize && !shared; ++p) {
            int t = ptidVal[Slot(m, p)];
            shared = t >= 0 && mcellPTIDs[m].Contains(t) && !SlotUsers(m, p, t).Empty();
        }
        if (!shared) ClearMCELL(dp[m], m);
    }
    // Loose outputs are the ones just cleared together with those that had no macrocell before.
    // They are sorted by term count and tried from the end of the list. One that fits nowhere
    // stays without a macrocell.
    CountedList terms, loose;
    for (int r = 0; r < datainct; ++r)
        if (datain[static_cast<size_t>(r)].mcell < 0) {
            terms.Append(datain[static_cast<size_t>(r)].Terms());
            loose.Append(r);
        }
    SortIntListPair(terms.data(), loose.data());
    for (int m = 0; m < Macrocells && !loose.Empty(); ++m) {
        if (Occupied(m)) continue;
        for (int k = loose.Count(); k >= 1; --k) {
            int r = loose[k];
            if (McellOOB(m, r)) continue;
            // The trial touches slots, records and occupancy at once, so a failed one is undone
            // from the snapshot. The loose list lies outside it and loses r only after success.
            Snapshot before = Save();
            AssignMCELL(r, m);
            if (ReAssignPTID()) {
                loose.RemoveAll(r);
                break;
            }
            Restore(before);
        }
    }
}

// Tries to find a macrocell for output r when the normal search has failed. r is first taken off
// its macrocell and room is made according to mode; then empty macrocells are tried directly, and
// finally r takes the place of another output that moves to an empty one. Returns 1 when r ends up
// placed, otherwise 0.
int PT_ALLOCATE::LastGaspSwop(int r, int mode) {
    MESSAGE::Trace("PT_ALLOCATE::LastGaspSwop");
    OP_DATA& d = datain[static_cast<size_t>(r)];
    if (d.mcell >= 0 && dp[d.mcell] == r) EmptyMacrocell(d.mcell);
    d.assigned = d.ptidsPlaced = 0;
    d.mcell = -1;
    if (mode == 0) {
        FillFirstMcell();
        FillLastMcell();
    } else {
        FreeUpPin(r);
    }
    // Recorded only after the preparing moves, since these may change which macrocells are
    // occupied.
    CountedList occupiedBefore = occupied_;
    // A trial counts only if the macrocells occupied before it still hold a placed output with all
    // its terms. Placing r at the cost of another output would gain nothing.
    auto othersKept = [&] {
        for (int k = 1; k <= occupiedBefore.Count(); ++k) {
            int m = occupiedBefore[k];
            if (!Occupied(m) || datain[static_cast<size_t>(dp[m])].placed == 0 || !TermsPlaced(m)) return false;
        }
        return true;
    };
    std::vector<std::pair<int, CountedList>> empties;
    for (int m = 0; m < Macrocells; ++m) {
        if (Occupied(m)) continue;
        // Counts distinct PTIDs rather than used slots, so a term present twice in the window is
        // counted once. Eleven distinct terms leave a space of 5 for the later choice of a target.
        CountedList held;
        for (int p = 1; p <= WindowSize; ++p)
            if (ptidVal[Slot(m, p)] >= 0) held.AddUnique(ptidVal[Slot(m, p)]);
        empties.emplace_back(m, held);
        if (McellOOB(m, r) || !WindowFits(m, r, -1)) continue;
        Snapshot before = Save();
        AssignMCELL(r, m);
        AssignPTID(0);
        if (datain[static_cast<size_t>(r)].ptidsPlaced && othersKept()) return 1;
        Restore(before);
    }
    if (empties.empty()) return 0;

    // Fixed outputs cannot make way, and a macrocell that r may not use is no help. The others are
    // sorted by their free slots and tried from the end of the list.
    CountedList room, candidates;
    for (int k = 1; k <= occupied_.Count(); ++k) {
        int c = occupied_[k];
        if (McellOOB(c, r) || datain[static_cast<size_t>(dp[c])].placed == 1) continue;
        room.Append(FreeSlots(c));
        candidates.Append(c);
    }
    SortIntListPair(room.data(), candidates.data());
    for (int k = candidates.Count(); k >= 1 && datain[static_cast<size_t>(r)].placed == 0; --k) {
        int c = candidates[k];
        int o = dp[c];
        CountedList targetRoom, targets;
        for (const auto& e : empties) {
            int space = WindowSize - e.second.Count();
            if (McellOOB(e.first, o) || space < datain[static_cast<size_t>(o)].Terms()) continue;
            targetRoom.Append(space);
            targets.Append(e.first);
        }
        if (targets.Empty()) continue;
        SortIntListPair(targetRoom.data(), targets.data());
        if (mode == 0) {
            // Moving o would take terms from the neighbours sharing them.
            bool shared = false;
            for (int p = 1; p <= WindowSize && !shared; ++p) {
                int t = ptidVal[Slot(c, p)];
                shared = t >= 0 && mcellPTIDs[c].Contains(t) && !SlotUsers(c, p, t).Empty();
            }
            if (shared) continue;
        }
        int target = targets[targets.Count()];
        Snapshot before = Save();
        ClearMCELL(o, c);
        AssignMCELL(o, target);
        AssignMCELL(r, c);
        // With target added, othersKept also checks the moved output at its new place. c is in the
        // list already, so the same test covers r there. Target is taken out again because after a
        // failed trial it is empty and would make the next test fail.
        occupiedBefore.AddUnique(target);
        bool stands = ReAssignPTID() && othersKept();
        occupiedBefore.RemoveAll(target);
        if (!stands) Restore(before);
    }
    CompactPTID();
    return datain[static_cast<size_t>(r)].placed != 0 ? 1 : 0;
}

// Moves a larger output onto macrocell 0 by exchange, provided macrocell 0 is not fixed and holds
// at most 6 terms. The exchange stays only if all terms can be assigned again.
void PT_ALLOCATE::FillFirstMcell() {
    MESSAGE::Trace("PT_ALLOCATE::FillFirstMcell");
    if (Occupied(0) && (datain[static_cast<size_t>(dp[0])].placed == 1 || mcellPTIDs[0].Count() > 6)) return;
    int c0 = Occupied(0) ? mcellPTIDs[0].Count() : 0;
    int free0 = FreeSlots(0);
    CountedList terms, candidates;
    for (int m = 1; m < Macrocells; ++m) {
        if (!Occupied(m) || datain[static_cast<size_t>(dp[m])].placed == 1) continue;
        int n = mcellPTIDs[m].Count();
        // The newcomer must bring more terms than macrocell 0 has now, but no more than its own
        // plus its free slots. With 4 terms and 5 free slots, outputs of 5 to 9 terms qualify.
        if (n <= c0 || n > c0 + free0) continue;
        if (McellOOB(0, dp[m]) || (Occupied(0) && McellOOB(m, dp[0]))) continue;
        bool shared = false;
        // An output that shares a term with another macrocell from 1 upwards stays, since
        // macrocell 0 could put the shared slot out of reach.
        for (int u = 1; u < Macrocells && !shared; ++u)
            for (int k = 1; u != m && k <= n && !shared; ++k) shared = UsesPTID(u, mcellPTIDs[m][k]);
        if (shared) continue;
        terms.Append(n);
        candidates.Append(m);
    }
    if (candidates.Empty()) return;
    SortIntListPair(terms.data(), candidates.data());
    Snapshot before = Save();
    SwapContents(0, candidates[candidates.Count()]);
    if (!ReAssignPTID()) Restore(before);
}

// Moves the highest output below the last macrocell onto it when the last one is empty. The output
// needs at least 6 terms, must not be fixed and must share no placed term with a neighbour. h = 0
// stands for none found, so macrocell 0 is not considered.
void PT_ALLOCATE::FillLastMcell() {
    MESSAGE::Trace("PT_ALLOCATE::FillLastMcell");
    int last = Macrocells - 1;
    if (Occupied(last)) return;
    int h = 0;
    for (int m = last - 1; m >= 1 && !h; --m)
        if (Occupied(m)) h = m;
    if (!h) return;
    int r = dp[h];
    if (datain[static_cast<size_t>(r)].placed == 1 || mcellPTIDs[h].Count() < 6 || McellOOB(last, r)) return;
    for (int p = 1; p <= WindowSize; ++p) {
        int t = ptidVal[Slot(h, p)];
        if (t >= 0 && mcellPTIDs[h].Contains(t) && !SlotUsers(h, p, t).Empty()) return;
    }
    Snapshot before = Save();
    SwapContents(h, last);
    if (!ReAssignPTID()) Restore(before);
}

// Moves other outputs into empty macrocells so that different ones become vacant for r. It does
// nothing unless r needs a pin and the LAB has buried macrocells. Whether r can use a vacated
// macrocell is not tested here; LastGaspSwop does that afterwards.
void PT_ALLOCATE::FreeUpPin(int r) {
    MESSAGE::Trace("PT_ALLOCATE::FreeUpPin");
    if (!datain[static_cast<size_t>(r)].needsPin || LabLimits[static_cast<size_t>(lab)]->buriedMacrocells == 0) return;
    CountedList empty;
    for (int m = 0; m < Macrocells; ++m)
        if (!Occupied(m)) empty.Append(m);
    for (int k = Macrocells - 1; !empty.Empty() && k > empty[1]; --k) {
        if (!Occupied(k) || datain[static_cast<size_t>(dp[k])].placed == 1) continue;
        int o = dp[k];
        for (int j = 1; j <= empty.Count(); ++j) {
            int e = empty[j];
            if (McellOOB(e, o)) continue;
            Snapshot before = Save();
            SwapContents(k, e);
            if (ReAssignPTID()) {
                // The vacated macrocell replaces the filled one in the list, so outputs visited
                // later may move into it. The break is needed because the list has just changed
                // under the inner loop.
                empty.RemoveAll(e);
                empty.Append(k);
                break;
            }
            Restore(before);
        }
    }
}

// ================================================================== the result in the design

void PT_ALLOCATE::PlaceSignalsInPTM() {
    MESSAGE::Trace("PT_ALLOCATE::PlaceSignalsInPTM");
    for (int r = 0; r < datainct; ++r) {
        // A copy is taken because a merge below replaces outputRec in datain.
        const OP_DATA d = datain[static_cast<size_t>(r)];
        if (d.placed == 0 || d.mcell < 0) continue;
        int position = Position(d.mcell);
        if (position <= 0 || position >= static_cast<int>(PinNodeSRP.size())) continue;
        SignalRec* there = PinNodeSRP[static_cast<size_t>(position)];
        if (!there && FixSignalAt(d.outputRec, position)) {
            if (position < static_cast<int>(PtOwner.size())) {
                // An owner of 0 means the position's terms are unclaimed, and the position then
                // becomes its own owner. Another owner at this point contradicts the allocation
                // and is reported.
                int& owner = PtOwner[static_cast<size_t>(position)];
                if (!owner)
                    owner = position;
                else if (owner != position)
                    MESSAGE::Message(MSG_INTERNAL_ERROR, 0, "PT_ALLOCATE::PlaceSignalsInPTM_1", NameOf(d.outputRec),
                                     "");
            }
            continue;
        }
        // The signal already stands here, as the same chain or under the same name, so there is
        // nothing to write.
        if (there == d.outputRec || (there && SameSignalName(NameOf(there), NameOf(d.outputRec)))) continue;
        // The remaining way is to merge with an input pin at this position. A merge that returns 0
        // has not deleted the output's chain, so its name can still be used in the message. If
        // errors have already been counted, no further one is added.
        if (FitBuriedToFixedInput(position, d.outputRec) || MESSAGE::ErrorCount(-1)) continue;
        MESSAGE::Message(MSG_INTERNAL_ERROR, 0, "PT_ALLOCATE::PlaceSignalsInPTM_2", "", "");
        std::string what = std::string("   could not fix ") + NameOf(d.outputRec) + " at placement = ";
        MESSAGE::MessageStrInt(MSG_REPORT, 2, what.c_str(), position, "\n");
    }
}

// Exchanges two positions in the allocator first and in the design tables only once all terms fit
// again, so a refusal leaves both as they were. Returns 1 on success. Either macrocell may be
// empty, which makes it a plain move, but a fixed output on either one refuses the exchange.
int PT_ALLOCATE::Swap2SignalPlacements(int positionA, int positionB) {
    MESSAGE::Trace("PT_ALLOCATE::Swap2SignalPlacements");
    const CountedList& positions = LabLimits[static_cast<size_t>(lab)]->macrocellPositions;
    // Find counts from 1 and gives 0 for an unknown position, so subtracting 1 yields the
    // macrocell index or -1.
    int a = positions.Find(positionA) - 1, b = positions.Find(positionB) - 1;
    if (a < 0) {
        MESSAGE::Message(MSG_INTERNAL_ERROR, 0, "PT_ALLOCATE::Swap2SignalPlacements 1", "", "");
        return 0;
    }
    if (b < 0) {
        MESSAGE::Message(MSG_INTERNAL_ERROR, 0, "PT_ALLOCATE::Swap2SignalPlacements 2", "", "");
        return 0;
    }
    for (int m : {a, b})
        if (Occupied(m) && datain[static_cast<size_t>(dp[m])].placed == 1) return 0;
    auto owner = [](int position) -> int* {
        return position < static_cast<int>(PtOwner.size()) ? &PtOwner[static_cast<size_t>(position)] : nullptr;
    };
    int* ownerA = owner(positionA);
    int* ownerB = owner(positionB);
    int savedA = ownerA ? *ownerA : 0, savedB = ownerB ? *ownerB : 0;
    // Both owners are zero during the two McellOOB calls, so that the present claims on the
    // positions do not count against the exchange. They are put back before anything else is
    // decided.
    if (ownerA) *ownerA = 0;
    if (ownerB) *ownerB = 0;
    bool refused = (Occupied(a) && McellOOB(b, dp[a])) || (Occupied(b) && McellOOB(a, dp[b]));
    if (ownerA) *ownerA = savedA;
    if (ownerB) *ownerB = savedB;
    if (refused) return 0;
    Snapshot before = Save();
    SwapContents(a, b);
    if (!ReAssignPTID()) {
        Restore(before);
        return 0;
    }
    Signal* signalA = PinNodeList->GetSignal(positionA);
    PinNodeList->SetSignal(positionA, PinNodeList->GetSignal(positionB));
    PinNodeList->SetSignal(positionB, signalA);
    if (positionA < static_cast<int>(PinNodeSRP.size()) && positionB < static_cast<int>(PinNodeSRP.size()))
        std::swap(PinNodeSRP[static_cast<size_t>(positionA)], PinNodeSRP[static_cast<size_t>(positionB)]);
    if (ownerA && ownerB) std::swap(*ownerA, *ownerB);
    return 1;
}

// ================================================================== merges with an input pin

namespace {

// A null chain passes as well, so callers have to rule that out themselves.
bool InputRecordsOnly(const SignalRec* chain) {
    for (const SignalRec* r = chain; r; r = r->next)
        if (r->type != REC_INPUT && r->type != REC_INPUT_REGISTER) return false;
    return true;
}

// Step 1 and 2 of a merge: the message, the pair, the renamed entries and
// their locks; then the new chain at the position, in the LAB in place of
// both signals.
void Merge(BLK_DATA* data, int position, const std::string& input, const std::string& output, SignalRec* combined,
           bool lockInputEntries) {
    MESSAGE::Message(MSG_INFORMATION, 7, output.c_str(), input.c_str());
    MergedNamePairs->AddString(input.c_str());
    MergedNamePairs->AddString(output.c_str());
    // Locks on input entries are stored as negative numbers, while the callers add output entries
    // as positive ones, so both kinds fit in one list without clashing. Entries count from 1,
    // which keeps the sign meaningful.
    for (int i = 1; ILBList && i <= ILBCount; ++i) {
        const char* name = ILBList->GetSignalName(i);
        if (lockInputEntries && SameSignalName(name, input.c_str())) data->LockedSignals.AddUnique(-i);
        if (!SameSignalName(name, output.c_str())) continue;
        ILBList->RenameSignal(i, input.c_str(), POLARITY_ANY, LOGIC_TYPE_ANY);
        data->LockedSignals.AddUnique(-i);
    }
    for (int o = 1; OBList && o <= OBCount; ++o)
        if (SameSignalName(OBList->GetSignalName(o), output.c_str()))
            OBList->RenameSignal(o, input.c_str(), POLARITY_ANY, LOGIC_TYPE_ANY);
    // The LAB lets go of both signals before the position's old chain goes.
    while (data->RemoveSignal(output.c_str())) {}
    while (data->RemoveSignal(input.c_str())) {}
    // The combined chain must exist before this point, because it is built from the chain deleted
    // here.
    SignalRec*& at = PinNodeSRP[static_cast<size_t>(position)];
    DeleteSignalChain(at);
    at = combined;
    data->AddSignal(combined, 0);
}

}  // namespace

// Puts output o on the pin of an input already fixed at position, under the input's name. Returns
// 0 unless the position holds input records only, both polarities agree, and the output has no
// output enable and is not a pin itself. On success o is deleted and the caller must not use it
// again.
int PT_ALLOCATE::FitBuriedToFixedInput(int position, SignalRec* o) {
    MESSAGE::Trace("PT_ALLOCATE::FitBuriedToFixedInput");
    if (position <= 0 || position >= static_cast<int>(PinNodeSRP.size()) || !o) return 0;
    SignalRec* in = PinNodeSRP[static_cast<size_t>(position)];
    if (!in || !InputRecordsOnly(in)) return 0;
    // The names are copied because the chains they come from are deleted during the merge.
    std::string input = NameOf(in), output = NameOf(o);
    if (GetPinNodePolarity(input.c_str()) != GetPinNodePolarity(output.c_str())) return 0;
    SignalRec* out = GetOutputSRP(o);
    if (!out || !out->FRptr) return 0;
    LogicRec* main = out->FRptr->GetLogicLRP();
    bool hasOE = out->FRptr->LRptr[SLOT_OE] != nullptr;
    int plain = ILBList ? ILBList->FindSignal(output.c_str(), LT_PIN) : 0;
    // A combinational output switches to internal feedback and a registered one to its Q feedback,
    // since after the merge the pin carries the input. A registered output with an output enable
    // is refused.
    if (plain && isPIN(o->signal) != 1) {
        // Its own feedback stops being a plain input.
        if (out->FRptr->GetLogicType() == LT_COMB) {
            ILBList->UpdateSignal(plain, POLARITY_ANY, LT_CMB);
            if (main) main->fb = FB_INTERNAL;
        } else if (!hasOE) {
            ILBList->UpdateSignal(plain, POLARITY_ANY, LT_Q);
            if (main) main->fb = FB_Q;
        } else {
            return 0;
        }
    }
    if (hasOE || isPIN(output.c_str()) != 0) return 0;
    BLK_DATA* data = LabData[static_cast<size_t>(lab)];
    if (int number = SignalRec::GetLogicOB(o)) data->LockedSignals.AddUnique(number);
    RemoveFloatPtr(output.c_str());
    SignalRec* combined = SignalRec::CombineSRP(in, o);
    Merge(data, position, input, output, combined, false);
    // The output's records live on in the combined chain.
    for (OP_DATA& d : datain)
        if (d.outputRec == o) d.outputRec = combined;
    // The chain may go only now that datain refers to the combined one.
    DeleteSignalChain(o);
    return 1;
}

// The reverse case: input i joins the output already fixed at position, and the pair takes the
// input's name. Returns 0 when the position has no output, i holds other than input records, or
// the polarities differ. The node's old chain is deleted in Merge, while i is not deleted here.
int PT_ALLOCATE::FitInputToFixedNode(int position, SignalRec* i) {
    MESSAGE::Trace("PT_ALLOCATE::FitInputToFixedNode");
    if (position <= 0 || position >= static_cast<int>(PinNodeSRP.size()) || !i) return 0;
    SignalRec* chain = PinNodeSRP[static_cast<size_t>(position)];
    SignalRec* out = GetOutputSRP(chain);
    if (!out || !out->FRptr || !InputRecordsOnly(i)) return 0;
    std::string input = NameOf(i), output = NameOf(out);
    if (GetPinNodePolarity(input.c_str()) != GetPinNodePolarity(output.c_str())) return 0;
    // If the output is read as a plain input, it can be switched to internal feedback only when it
    // has a combinational record and is not a pin signal.
    if (int plain = ILBList ? ILBList->FindSignal(output.c_str(), LT_PIN) : 0) {
        LogicRec* comb = out->FRptr->LRptr[SLOT_COMB];
        if (!comb || isPIN(out->signal) == 1) return 0;
        ILBList->UpdateSignal(plain, POLARITY_ANY, LT_CMB);
        comb->fb = FB_INTERNAL;
    }
    LogicRec* oe = out->FRptr->LRptr[SLOT_OE];
    // An output enable of constant GND is accepted, because the output then never drives the pin
    // and leaves it to the input.
    if ((oe && !IsGNDEquation(oe->eptr)) || isPIN(output.c_str()) != 0) return 0;
    BLK_DATA* data = LabData[static_cast<size_t>(lab)];
    if (int number = SignalRec::GetLogicOB(chain)) data->LockedSignals.AddUnique(number);
    SignalRec* combined = SignalRec::CombineSRP(i, chain);
    Merge(data, position, input, output, combined, true);
    // Merge has deleted the chain that the macrocell's record pointed to, so the record is turned
    // to the combined one. Find counts from 1, hence the subtraction.
    int m = LabLimits[static_cast<size_t>(lab)]->macrocellPositions.Find(position) - 1;
    if (m >= 0 && Occupied(m)) datain[static_cast<size_t>(dp[m])].outputRec = combined;
    return 1;
}
