#pragma once

namespace pd {

// The skins chosen in the shop, by number. The shop's Store owns them (they read as
// Store::BallNum there); the match only reads them, and so needs nothing of the shop.
struct StoreSelection {
    static int BallNum;
    static int CannonNum;
};

}  // namespace pd
