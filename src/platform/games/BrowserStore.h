#pragma once

namespace pd {

// In the browser the data folder lives in IndexedDB, copied there when asked: after a file of
// the player's data was written, this asks (as the preference store does). Nothing elsewhere.
void PersistPlayerData();

}  // namespace pd
