/*
 * Keeps a vector of entries sorted by client and takes a frame through it in a fixed order: Reset,
 * AddDemand for the demands, one Divide, then Spend. Operations and pixels are divided separately,
 * so a client can run short of one while it has plenty of the other. Until Divide runs the whole
 * total counts as unshared, and Spend would grant it first come, first served.
 */
#include "loom/service/display/frame_cap_shares.h"

#include <algorithm>

#include "loom/service/display/max_min_shares.h"
#include "platform/base/numerics/clamped_math.h"

namespace loom {

FrameCapShares::FrameCapShares() = default;
FrameCapShares::~FrameCapShares() = default;

void FrameCapShares::Reset(Amount total) {
  total_ = total;
  entries_.clear();
  unshared_ = total;
  spent_ = {};
}

FrameCapShares::Entry* FrameCapShares::Find(const Client& client) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), client,
                             [](const Entry& entry, const Client& c) { return entry.client < c; });
  return it != entries_.end() && it->client == client ? &*it : nullptr;
}

void FrameCapShares::AddDemand(const Client& client, Amount demand) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), client,
                             [](const Entry& entry, const Client& c) { return entry.client < c; });
  // An empty optional sorts before any id, so the browser's entry lands at the front, where
  // DivideOne serves it before the rest.
  if (it == entries_.end() || it->client != client) it = entries_.insert(it, Entry{client, {}, {}});
  it->demand.operations = base::ClampAdd(it->demand.operations, demand.operations);
  it->demand.pixels = base::ClampAdd(it->demand.pixels, demand.pixels);
}

void FrameCapShares::Divide() {
  unshared_.operations = DivideOne(total_.operations, &Amount::operations);
  unshared_.pixels = DivideOne(total_.pixels, &Amount::pixels);
}

int64_t FrameCapShares::DivideOne(int64_t total, int64_t Amount::*member) {
  int64_t left = total;
  claims_.clear();
  claim_pointers_.clear();
  for (Entry& entry : entries_) {
    if (!entry.client) {
      entry.share.*member = std::min(entry.demand.*member, left);
      left -= entry.share.*member;
      continue;
    }
    claims_.push_back({.demand = entry.demand.*member, .tie_break = *entry.client});
  }
  // Pointers are taken only once claims_ is full, since a push_back could move the claims.
  for (MaxMinClaim& claim : claims_) claim_pointers_.push_back(&claim);
  // With a total of 32, a browser demand of 20 and two clients wanting 40 each, 12 arrive here and
  // each client gets 6.
  left = DivideMaxMin(left, claim_pointers_);
  // The claims were made in the entries' order, the browser's first.
  size_t next = 0;
  for (Entry& entry : entries_) {
    if (entry.client) entry.share.*member = claims_[next++].share;
  }
  return left;
}

bool FrameCapShares::Spend(const Client& client, Amount amount) {
  Entry* entry = Find(client);
  Amount own;
  if (entry) own = entry->share;
  if (amount.operations > own.operations + unshared_.operations ||
      amount.pixels > own.pixels + unshared_.pixels) {
    return false;
  }
  const auto take = [&](int64_t Amount::*member) {
    // With a share of 3 and 2 unshared, an amount of 4 takes 3 from the share and 1 from the
    // unshared.
    const int64_t from_share = std::min(amount.*member, own.*member);
    if (entry) entry->share.*member -= from_share;
    unshared_.*member -= amount.*member - from_share;
  };
  take(&Amount::operations);
  take(&Amount::pixels);
  spent_.operations += amount.operations;
  spent_.pixels += amount.pixels;
  return true;
}

}  // namespace loom
