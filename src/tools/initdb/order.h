#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tools::initdb {

/// One step of the creation order: a creator and the objects it makes, in order.
struct Creator {
    std::string name;                  // "CreatePUserList"
    std::vector<std::string> objects;  // "p_user_list"
};

/// The creator of an object by the naming rule: "Create" and each underscore-separated
/// word with its first letter in upper case ("p_user_list" gives "CreatePUserList").
std::string CreatorName(std::string_view object);

/// The procedures and functions of the application step, in creation order (189 creators).
const std::vector<Creator>& FuncCreationOrder();

/// The views of the application step, in creation order (13 creators).
const std::vector<Creator>& ViewCreationOrder();

/// The patches run after the application tables and before the procedures (19 steps).
const std::vector<std::string>& PatchOrder();

}  // namespace tools::initdb
