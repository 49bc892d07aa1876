// Layout elements written as nested initialisers, for the controls that read
// their own sub-elements.
#pragma once

#include "2DControl/LayoutNode.h"

#include <string>
#include <utility>
#include <vector>

inline SLayoutNode Node(std::string name, std::vector<std::pair<std::string, std::string>> attributes = {},
                        std::vector<SLayoutNode> children = {})
{
    return SLayoutNode{std::move(name), std::move(attributes), std::move(children)};
}
