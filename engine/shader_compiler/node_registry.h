// Owns every syntax-tree node the compile context makes for one source and
// frees them all in one sweep when the next source begins.
#pragma once

#include "engine/core/array.h"
#include "engine/shader_compiler/syntax_node.h"

namespace ShaderTool {

// Nodes in order of making. Tree links never own, so a node linked from
// several places (a variable and its uses) is freed exactly once, here.
class NodeRegistry {
public:
    NodeRegistry() {}
    ~NodeRegistry() { FreeAll(); }
    NodeRegistry(const NodeRegistry&) = delete;
    NodeRegistry& operator=(const NodeRegistry&) = delete;

    // A new node of the class Node, owned by the registry.
    template <typename Node>
    Node* Make() {
        Node* node = new Node;
        nodes.Add(node);
        return node;
    }
    // Frees every node (DeleteNode); the count becomes 0, the storage stays.
    void FreeAll();
    int Count() const { return nodes.Count(); }

    Array<SyntaxNode*> nodes;
};

}  // namespace ShaderTool
