#pragma once
// ActionLibrary: the shared action assets of content/actions/*.json, by id.
// One asset object serves every state and character that names it. The
// behaviour type "CharacterState" of the animator controllers resolves its
// {"actions": ["id", ...]} here. Schema: docs/actions.md.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "game/StateMachine/StateBase.h"

namespace Kovalt::StateMachine {

class ActionLibrary {
public:
    // The library the "CharacterState" behaviours use. Loaded from
    // <content>/actions on first use unless something was loaded already.
    static ActionLibrary& Main();

    // Every *.json in `dir`, in name order. On a fault returns false with a
    // message naming the file and the entry; nothing of that call is kept.
    bool LoadDirectory(const std::string& dir, std::string* error = nullptr);
    // One document (an array of assets or {"actions": [...]}), as if read from `file`.
    bool LoadDocument(const nlohmann::json& doc, const std::string& file, std::string* error = nullptr);
    // Parses one asset; null with `error` set on a bad type or field.
    static std::shared_ptr<StateBase> Parse(const nlohmann::json& entry, std::string& error);

    std::shared_ptr<StateBase> Find(std::string_view id) const;
    size_t size() const { return actions_.size(); }
    bool empty() const { return actions_.empty(); }
    std::vector<std::string> Ids() const;
    void Clear() { actions_.clear(); }
    // Takes one asset out; false when there was none of that id.
    bool Remove(std::string_view id);
    // Where the assets came from ("" until a directory was loaded).
    const std::string& directory() const { return directory_; }

    // Registers the behaviour type "CharacterState" (idempotent).
    static void RegisterBehaviours();

private:
    std::map<std::string, std::shared_ptr<StateBase>, std::less<>> actions_;
    std::string directory_;
    bool triedDefault_ = false;
};

}  // namespace Kovalt::StateMachine
