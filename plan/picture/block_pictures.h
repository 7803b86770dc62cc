#pragma once
// The shared pictures of large blocks that one build of a picture makes.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "cad/dxf/drawing.h"
#include "plan/picture/block_picture.h"

namespace talvo::picture {

// Shared pictures of large blocks, by block, layer "0" stands for, colour
// "by block" stands for and depth; none for those that cannot be shared.
// One build makes each once for all its runs, and a picture made up to date
// from it takes them over, less those that looked up a name added since
// (other changes of blocks and layers build it whole): the first run that
// meets a block makes it, others that meet it meanwhile wait for it. (A block waits only for blocks deeper than
// itself, so no two wait on each other.)
class PlanBlockPictures {
public:
    using Key = std::tuple<const cad::Block*, std::string, std::uint32_t, int>;
    using Picture = std::shared_ptr<const PlanBlockPicture>;
    template <class Make>
    Picture Get(const Key& key, Make&& make) {
        std::promise<Picture> promise;
        std::shared_future<Picture> made;
        bool mine = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto [at, added] = made_.try_emplace(key);
            if (added) {
                at->second = promise.get_future().share();
                mine = true;
            }
            made = at->second;
        }
        if (mine) {
            try {
                promise.set_value(make());
            } catch (...) {
                {   // a later build tries it again
                    std::lock_guard<std::mutex> lock(mutex_);
                    made_.erase(key);
                }
                promise.set_exception(std::current_exception());
                throw;
            }
        }
        return made.get();
    }

    // The pictures made, less those that looked up one of `names` (keys of
    // CadDoc::NameKey, ascending) in vain and any that could not be shared,
    // for a picture made up to date after those names were added.
    std::shared_ptr<PlanBlockPictures> Without(const std::vector<std::string>& names) {
        auto out = std::make_shared<PlanBlockPictures>();
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [key, made] : made_) {
            if (made.wait_for(std::chrono::seconds(0)) != std::future_status::ready) continue;
            Picture picture;
            try {
                picture = made.get();
            } catch (...) {
                continue;
            }
            if (!picture) continue;
            const std::vector<std::string>& unfound = picture->unfound;
            const bool named = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
                return std::binary_search(unfound.begin(), unfound.end(), name);
            });
            if (!named) out->made_.emplace(key, made);
        }
        return out;
    }

private:
    std::mutex mutex_;
    std::map<Key, std::shared_future<Picture>> made_;
};

}  // namespace talvo::picture
