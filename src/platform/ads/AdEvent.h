#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace pd {

// One event of an ad. Handlers are subscribed under an owner and unsubscribed by it; a handler
// unsubscribed while the event is being raised is not called any more.
template <class... Args>
class AdEvent {
public:
    using Handler = std::function<void(Args...)>;

    void Subscribe(const void* owner, Handler handler) {
        handlers_.push_back({owner, std::move(handler), nextId_++});
    }
    void Unsubscribe(const void* owner) {
        std::erase_if(handlers_, [owner](const Entry& e) { return e.owner == owner; });
    }
    size_t Subscribers() const { return handlers_.size(); }

    void Raise(Args... args) const {
        std::vector<uint64_t> ids;
        for (const auto& e : handlers_) ids.push_back(e.id);
        for (uint64_t id : ids) {
            auto it = std::find_if(handlers_.begin(), handlers_.end(),
                                   [id](const Entry& e) { return e.id == id; });
            if (it == handlers_.end()) continue;
            Handler h = it->handler;  // the handler may unsubscribe itself
            h(args...);
        }
    }

private:
    struct Entry {
        const void* owner;
        Handler handler;
        uint64_t id;
    };
    std::vector<Entry> handlers_;
    uint64_t nextId_ = 0;
};

}  // namespace pd
