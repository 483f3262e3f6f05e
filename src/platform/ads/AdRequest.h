#pragma once
#include <map>
#include <string>
#include <vector>

namespace pd {

// What one ad request asks for: keywords for targeting and network extras ("npa" = "1" asks
// for non-personalised ads).
struct AdRequest {
    std::vector<std::string> keywords;
    std::map<std::string, std::string> extras;

    bool NonPersonalised() const {
        auto it = extras.find("npa");
        return it != extras.end() && it->second == "1";
    }
};

// Builds a request as the ad client's request builder does.
class AdRequestBuilder {
public:
    AdRequestBuilder& AddKeyword(std::string keyword) {
        request_.keywords.push_back(std::move(keyword));
        return *this;
    }
    AdRequestBuilder& AddExtra(std::string key, std::string value) {
        request_.extras[std::move(key)] = std::move(value);
        return *this;
    }
    AdRequest Build() const { return request_; }

private:
    AdRequest request_;
};

}  // namespace pd
