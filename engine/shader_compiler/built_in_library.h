// The shader language's built-in functions and type constructors, and the
// intrinsics of the stage being compiled, as ready-made function nodes.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/core/array.h"
#include "engine/core/string.h"
#include "engine/shader_compiler/syntax_node.h"
#include "engine/shader_compiler/variable_type.h"

namespace ShaderTool {

// One parameter of a built-in overload: a full type, or a base code that
// stands for the scalar of that base.
struct BuiltInParameter {
    BuiltInParameter(const VariableType& full) : type(full) {}
    BuiltInParameter(BaseType base) : type(ScalarType(base)) {}
    VariableType type;
};

// Each overload is a function node (line and column 0, op = its built-in id,
// type = its return type, isBuiltIn and isDefined set) whose first child is a
// block of unnamed parameter Variables. The library owns the nodes, their
// parameter blocks and parameter nodes; function table entries only point
// into the lists. Some readers call this the BuiltinTable.
class BuiltInLibrary {
public:
    // Registers every constructor, then every function, into functions.
    BuiltInLibrary();
    ~BuiltInLibrary();
    BuiltInLibrary(const BuiltInLibrary&) = delete;
    BuiltInLibrary& operator=(const BuiltInLibrary&) = delete;

    // Appends to list a built-in function node with name and id, the default
    // type and an empty parameter block, and returns the appended element
    // (valid until the next append to that list). Also known as AddFunction.
    FunctionNode* NewFunction(const char* name, int32_t id, Array<FunctionNode>* list);
    // Completes a node just made by NewFunction: the return type, one
    // parameter node per parameter in order, and the signature key.
    void AddBuiltInOverload(const char* name, const VariableType& returnType, FunctionNode* node,
                            std::initializer_list<BuiltInParameter> parameters);
    // An overload of count parameters that all have parameterType.
    void AddRepeatedOverload(const char* name, int32_t id, const VariableType& returnType,
                             const VariableType& parameterType, int count);
    // Appends the intrinsics of the stage (kStage*) to intrinsics, which the
    // caller has emptied; nothing for a stage without intrinsics or an unknown code.
    void AddStageIntrinsics(int32_t stage);

    Array<FunctionNode> functions;   // 241 overloads, fixed after construction
    Array<FunctionNode> intrinsics;  // the current stage's, refilled per source

private:
    void AddConstructors();
    void AddFunctions();
    void AddSamplingIntrinsics();
};

// Frees the parameter block and parameter nodes of every node of list, then
// empties the list (its storage stays for later appends).
void ClearFunctionList(Array<FunctionNode>* list);

// The signature key: name, then "," and the short type text of each
// parameter of the node's first child; name and a lone "," without parameters.
String BuildSignatureKey(const char* name, const FunctionNode& node);
// Stores BuildSignatureKey in the node's signature. Also known as SetSignature.
void SetSignatureKey(const char* name, FunctionNode* node);

}  // namespace ShaderTool
