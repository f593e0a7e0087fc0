/* The shader language's grammar. Every action builds the syntax tree in the
   compile context and calls its checks; none stops the parse, only a syntax
   error or a full stack does. There are no precedence declarations: the
   layering of the expression rules gives precedence and associativity. The
   one conflict is the dangling else, which shifts (an else belongs to the
   nearest if without one). */

%define api.pure full
%define api.prefix {sh_}
%define api.value.type {ShaderTool::GrammarValue}
%param {ShaderTool::ShaderParser* parser}
%expect 1

%code requires {
#include "engine/shader_compiler/shader_parser.h"
}

%code {
#include <climits>
#include <type_traits>
#include <cstdlib>
#include <cstring>

using namespace ShaderTool;

static_assert(std::is_trivially_copyable<GrammarValue>::value, "the stacks copy values bytewise when they grow");

/* The stacks start with 200 entries and double up to 10000. */
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

static int sh_lex(SH_STYPE* value, ShaderParser* parser) {
    const int terminal = parser->NextTerminal();
    value->token = parser->lookahead;
    return terminal;
}

static void sh_error(ShaderParser* parser, const char* message) { parser->ReportAtLastToken(message); }

namespace {

/* An operator node at the operator's token, checked and typed. */
ExpressionNode* MakeOperator(ShaderParser* parser, int32_t op, const Token& location, SyntaxNode* left,
                             SyntaxNode* right) {
    ExpressionNode* node = parser->NewNode<ExpressionNode>(location);
    node->op = op;
    parser->CheckOperator(node, left, right);
    return node;
}

/* The token's text as a grammar name: empty when it is too long to keep. */
void CopyName(char* target, const Token& token) {
    if (token.length > kMaxGrammarNameLength) {
        target[0] = 0;
        return;
    }
    memcpy(target, token.text, static_cast<size_t>(token.length));
    target[token.length] = 0;
}

/* A token carrying only the location of another. */
Token LocationOf(uint32_t line, uint32_t column) {
    Token token;
    token.line = line;
    token.column = column;
    return token;
}

/* The size written between brackets, read as a decimal number. */
int32_t ReadArraySize(const char* text) {
    long long size = 0;
    for (const char* c = text; *c >= '0' && *c <= '9'; c++) {
        size = size * 10 + (*c - '0');
        if (size > INT_MAX) return INT_MAX;
    }
    return static_cast<int32_t>(size);
}

/* A parameter's Variable node at the location of its type's first token. */
VariableNode* MakeParameter(ShaderParser* parser, const TypeSpecifier& specifier, const Token& name,
                            const Token& typeLocation) {
    VariableNode* parameter = parser->NewVariable(ShaderParser::TypeFromSpecifier(specifier), name);
    parameter->line = static_cast<int32_t>(typeLocation.line);
    parameter->column = static_cast<int32_t>(typeLocation.column);
    return parameter;
}

/* Adds the statement to a statement list unless it is empty. */
void AppendStatement(BlockNode* list, SyntaxNode* statement) {
    if (list && statement) list->children.Add(statement);
}

/* An empty braced block for a loop body or branch the source leaves empty. */
SyntaxNode* OrEmptyBlock(ShaderParser* parser, SyntaxNode* statement) {
    if (statement) return statement;
    BlockNode* block = parser->NewBlock(kOpStatementList);
    block->braced = true;
    return block;
}

/* The first declaration of a declaration: the new list, and the struct
   declaration before it when the type defined its struct in place. */
SyntaxNode* DeclareFirst(ShaderParser* parser, const TypeSpecifier& specifier, const Token& name,
                         SyntaxNode* initializer, const Token& location) {
    BlockNode* structDeclaration = specifier.structDefinition ? parser->MakeStructDeclaration(specifier) : nullptr;
    BlockNode* list =
        parser->AddDeclarator(nullptr, ShaderParser::TypeFromSpecifier(specifier), name, initializer, location);
    if (!structDeclaration) return list;
    BlockNode* block = parser->NewBlock(kOpStatementList);
    block->children.Add(structDeclaration);
    block->children.Add(list);
    return block;
}

/* Declares one more declarator of a declaration. A declaration that so far
   is only a struct definition (or a bare type) starts its list here, with
   that type. Returns the declaration's node. */
SyntaxNode* DeclareNext(ShaderParser* parser, SyntaxNode* declaration, const Token& name, SyntaxNode* initializer,
                        const Token& location) {
    BlockNode* block = NodeAs<BlockNode>(declaration);
    if (!block) return declaration;
    if (block->op == kOpStatementList && block->children.Count() > 0) {
        BlockNode* list = NodeAs<BlockNode>(block->children[block->children.Count() - 1]);
        if (list) parser->AddDeclarator(list, list->type, name, initializer, location);
        return block;
    }
    if (block->op == kOpDeclarationList) {
        parser->AddDeclarator(block, block->type, name, initializer, location);
        return block;
    }
    BlockNode* list = parser->AddDeclarator(nullptr, block->type, name, initializer, location);
    BlockNode* holder = parser->NewBlock(kOpStatementList);
    holder->children.Add(block);
    holder->children.Add(list);
    return holder;
}

}  // namespace
}

%token DRSL_BOOL DRSL_FLOAT DRSL_FLOAT2 DRSL_FLOAT2X2 DRSL_FLOAT3 DRSL_FLOAT3X3 DRSL_FLOAT4 DRSL_FLOAT4X4
%token DRSL_INT DRSL_INT2 DRSL_INT3 DRSL_INT4 DRSL_UINT DRSL_UINT2 DRSL_UINT3 DRSL_UINT4 DRSL_VOID
%token DRSL_TEXTURE2D DRSL_TEXTURE3D DRSL_TEXTURECUBE DRSL_USER_TYPE
%token DRSL_BREAK DRSL_CONST DRSL_CONTINUE DRSL_DISCARD DRSL_DO DRSL_ELSE DRSL_FOR DRSL_IF DRSL_RETURN
%token DRSL_STRUCT DRSL_WHILE
%token DRSL_BOOL_CONSTANT DRSL_FLOAT_CONSTANT DRSL_IDENTIFIER DRSL_INT_CONSTANT DRSL_UINT_CONSTANT
%token DRSL_DECREASE_OP DRSL_INCREASE_OP DRSL_LEFT_SHIFT_OP DRSL_RIGHT_SHIFT_OP DRSL_GREATER_THAN_EQUAL_OP
%token DRSL_LESS_THAN_EQUAL_OP DRSL_EQUAL_OP DRSL_NOT_EQUAL_OP DRSL_LOGICAL_AND_OP DRSL_LOGICAL_OR_OP
%token DRSL_ASSIGN_ADD DRSL_ASSIGN_AND DRSL_ASSIGN_DIVIDE DRSL_ASSIGN_LEFT_SHIFT DRSL_ASSIGN_MODULO
%token DRSL_ASSIGN_MULTIPLY DRSL_ASSIGN_OR DRSL_ASSIGN_RIGHT_SHIFT DRSL_ASSIGN_SUBTRACT DRSL_ASSIGN_XOR
%token DRSL_AMPERSAND DRSL_ASTERISK DRSL_CARET DRSL_COLON DRSL_COMMA DRSL_DASH DRSL_EQUAL DRSL_EXCLAMATION
%token DRSL_PERCENT DRSL_PERIOD DRSL_PLUS DRSL_QUESTION DRSL_SEMICOLON DRSL_SLASH DRSL_TILDE DRSL_VERTICAL_BAR
%token DRSL_LEFT_BRACE DRSL_LEFT_BRACKET DRSL_LEFT_CHEVRON DRSL_LEFT_PARENTHESIS DRSL_RIGHT_BRACE
%token DRSL_RIGHT_BRACKET DRSL_RIGHT_CHEVRON DRSL_RIGHT_PARENTHESIS DRSL_RESERVED

%start translation_unit

%%

variable_identifier
    : DRSL_IDENTIFIER { $$.node = parser->LookupIdentifier($1.token); }
    ;

primary_expression
    : variable_identifier { $$ = $1; }
    | DRSL_INT_CONSTANT { $$.node = parser->NewLiteral(Int, $1.token, $1.token); }
    | DRSL_UINT_CONSTANT { $$.node = parser->NewLiteral(UInt, $1.token, $1.token); }
    | DRSL_FLOAT_CONSTANT { $$.node = parser->NewLiteral(Float, $1.token, $1.token); }
    | DRSL_BOOL_CONSTANT { $$.node = parser->NewLiteral(Bool, $1.token, $1.token); }
    | DRSL_LEFT_PARENTHESIS expression DRSL_RIGHT_PARENTHESIS {
          ExpressionNode* node = parser->NewNode<ExpressionNode>($1.token);
          node->op = kOpParentheses;
          node->left = $2.node;
          if (const TypedNode* inner = NodeAs<TypedNode>($2.node)) node->type = inner->type;
          $$.node = node;
      }
    ;

postfix_expression
    : primary_expression { $$ = $1; }
    | postfix_expression DRSL_LEFT_BRACKET integer_expression DRSL_RIGHT_BRACKET {
          ExpressionNode* node = parser->NewNode<ExpressionNode>($2.token);
          node->op = kOpIndex;
          parser->ResolveIndex(node, $1.node, $3.node);
          $$.node = node;
      }
    | function_call { $$ = $1; }
    | postfix_expression DRSL_PERIOD DRSL_IDENTIFIER {
          ExpressionNode* node = parser->NewNode<ExpressionNode>($2.token);
          node->op = kOpMember;
          parser->ResolveMember(node, $1.node, $3.token);
          $$.node = node;
      }
    | postfix_expression DRSL_INCREASE_OP { $$.node = MakeOperator(parser, kOpPostIncrement, $2.token, $1.node, nullptr); }
    | postfix_expression DRSL_DECREASE_OP { $$.node = MakeOperator(parser, kOpPostDecrement, $2.token, $1.node, nullptr); }
    ;

integer_expression
    : expression { $$ = $1; }
    ;

function_call
    : function_call_or_method { $$ = $1; }
    ;

function_call_or_method
    : function_call_generic {
          parser->ResolveCall(NodeAs<FunctionNode>($1.node));
          $$ = $1;
      }
    ;

function_call_generic
    : function_call_header_with_parameters DRSL_RIGHT_PARENTHESIS { $$ = $1; }
    | function_call_header_no_parameters DRSL_RIGHT_PARENTHESIS { $$ = $1; }
    ;

function_call_header_no_parameters
    : function_call_header { $$ = $1; }
    ;

function_call_header_with_parameters
    : function_call_header assignment_expression {
          $$ = $1;
          AppendStatement(NodeAs<FunctionNode>($1.node)->Parameters(), $2.node);
      }
    | function_call_header_with_parameters DRSL_COMMA assignment_expression {
          $$ = $1;
          AppendStatement(NodeAs<FunctionNode>($1.node)->Parameters(), $3.node);
      }
    ;

function_call_header
    : function_identifier DRSL_LEFT_PARENTHESIS {
          if ($1.specifier.base == None) {
              $$.node = parser->NewFunctionNode(kNodeCall, $1.token, $2.token);
          } else {
              $$.node = parser->NewConstructorCall(ShaderParser::TypeFromSpecifier($1.specifier),
                                                   $1.specifier.typeId, $2.token);
          }
      }
    ;

function_identifier
    : type_specifier {
          $$ = $1;
          $$.token.length = 0;
          $$.token.text[0] = 0;
      }
    | DRSL_IDENTIFIER {
          $$ = $1;
          if ($$.token.length > kMaxGrammarNameLength) {
              $$.token.length = 0;
              $$.token.text[0] = 0;
          }
          $$.specifier = TypeSpecifier::Make(None, kConstructorNone, 0);
      }
    ;

unary_expression
    : postfix_expression { $$ = $1; }
    | DRSL_INCREASE_OP unary_expression { $$.node = MakeOperator(parser, kOpPreIncrement, $1.token, $2.node, nullptr); }
    | DRSL_DECREASE_OP unary_expression { $$.node = MakeOperator(parser, kOpPreDecrement, $1.token, $2.node, nullptr); }
    | unary_operator unary_expression { $$.node = MakeOperator(parser, $1.op, $1.token, $2.node, nullptr); }
    ;

unary_operator
    : DRSL_PLUS { $$ = $1; $$.op = kOpUnaryPlus; }
    | DRSL_DASH { $$ = $1; $$.op = kOpNegate; }
    | DRSL_EXCLAMATION { $$ = $1; $$.op = kOpLogicalNot; }
    | DRSL_TILDE { $$ = $1; $$.op = kOpBitwiseNot; }
    ;

multiplicative_expression
    : unary_expression { $$ = $1; }
    | multiplicative_expression DRSL_ASTERISK unary_expression { $$.node = MakeOperator(parser, kOpMultiply, $2.token, $1.node, $3.node); }
    | multiplicative_expression DRSL_SLASH unary_expression { $$.node = MakeOperator(parser, kOpDivide, $2.token, $1.node, $3.node); }
    | multiplicative_expression DRSL_PERCENT unary_expression { $$.node = MakeOperator(parser, kOpModulo, $2.token, $1.node, $3.node); }
    ;

additive_expression
    : multiplicative_expression { $$ = $1; }
    | additive_expression DRSL_PLUS multiplicative_expression { $$.node = MakeOperator(parser, kOpAdd, $2.token, $1.node, $3.node); }
    | additive_expression DRSL_DASH multiplicative_expression { $$.node = MakeOperator(parser, kOpSubtract, $2.token, $1.node, $3.node); }
    ;

shift_expression
    : additive_expression { $$ = $1; }
    | shift_expression DRSL_LEFT_SHIFT_OP additive_expression { $$.node = MakeOperator(parser, kOpLeftShift, $2.token, $1.node, $3.node); }
    | shift_expression DRSL_RIGHT_SHIFT_OP additive_expression { $$.node = MakeOperator(parser, kOpRightShift, $2.token, $1.node, $3.node); }
    ;

relational_expression
    : shift_expression { $$ = $1; }
    | relational_expression DRSL_LEFT_CHEVRON shift_expression { $$.node = MakeOperator(parser, kOpLess, $2.token, $1.node, $3.node); }
    | relational_expression DRSL_RIGHT_CHEVRON shift_expression { $$.node = MakeOperator(parser, kOpGreater, $2.token, $1.node, $3.node); }
    | relational_expression DRSL_LESS_THAN_EQUAL_OP shift_expression { $$.node = MakeOperator(parser, kOpLessEqual, $2.token, $1.node, $3.node); }
    | relational_expression DRSL_GREATER_THAN_EQUAL_OP shift_expression { $$.node = MakeOperator(parser, kOpGreaterEqual, $2.token, $1.node, $3.node); }
    ;

equality_expression
    : relational_expression { $$ = $1; }
    | equality_expression DRSL_EQUAL_OP relational_expression { $$.node = MakeOperator(parser, kOpEqual, $2.token, $1.node, $3.node); }
    | equality_expression DRSL_NOT_EQUAL_OP relational_expression { $$.node = MakeOperator(parser, kOpNotEqual, $2.token, $1.node, $3.node); }
    ;

and_expression
    : equality_expression { $$ = $1; }
    | and_expression DRSL_AMPERSAND equality_expression { $$.node = MakeOperator(parser, kOpBitwiseAnd, $2.token, $1.node, $3.node); }
    ;

exclusive_or_expression
    : and_expression { $$ = $1; }
    | exclusive_or_expression DRSL_CARET and_expression { $$.node = MakeOperator(parser, kOpBitwiseXor, $2.token, $1.node, $3.node); }
    ;

inclusive_or_expression
    : exclusive_or_expression { $$ = $1; }
    | inclusive_or_expression DRSL_VERTICAL_BAR exclusive_or_expression { $$.node = MakeOperator(parser, kOpBitwiseOr, $2.token, $1.node, $3.node); }
    ;

logical_and_expression
    : inclusive_or_expression { $$ = $1; }
    | logical_and_expression DRSL_LOGICAL_AND_OP inclusive_or_expression { $$.node = MakeOperator(parser, kOpLogicalAnd, $2.token, $1.node, $3.node); }
    ;

logical_or_expression
    : logical_and_expression { $$ = $1; }
    | logical_or_expression DRSL_LOGICAL_OR_OP logical_and_expression { $$.node = MakeOperator(parser, kOpLogicalOr, $2.token, $1.node, $3.node); }
    ;

conditional_expression
    : logical_or_expression { $$ = $1; }
    | logical_or_expression DRSL_QUESTION expression DRSL_COLON assignment_expression {
          ExpressionNode* alternatives = MakeOperator(parser, kOpAlternatives, $4.token, $3.node, $5.node);
          $$.node = MakeOperator(parser, kOpConditional, $2.token, $1.node, alternatives);
      }
    ;

assignment_expression
    : conditional_expression { $$ = $1; }
    | unary_expression assignment_operator assignment_expression { $$.node = MakeOperator(parser, $2.op, $2.token, $1.node, $3.node); }
    ;

assignment_operator
    : DRSL_EQUAL { $$ = $1; $$.op = kOpAssign; }
    | DRSL_ASSIGN_MULTIPLY { $$ = $1; $$.op = kOpAssignMultiply; }
    | DRSL_ASSIGN_DIVIDE { $$ = $1; $$.op = kOpAssignDivide; }
    | DRSL_ASSIGN_MODULO { $$ = $1; $$.op = kOpAssignModulo; }
    | DRSL_ASSIGN_ADD { $$ = $1; $$.op = kOpAssignAdd; }
    | DRSL_ASSIGN_SUBTRACT { $$ = $1; $$.op = kOpAssignSubtract; }
    | DRSL_ASSIGN_LEFT_SHIFT { $$ = $1; $$.op = kOpAssignLeftShift; }
    | DRSL_ASSIGN_RIGHT_SHIFT { $$ = $1; $$.op = kOpAssignRightShift; }
    | DRSL_ASSIGN_AND { $$ = $1; $$.op = kOpAssignAnd; }
    | DRSL_ASSIGN_XOR { $$ = $1; $$.op = kOpAssignXor; }
    | DRSL_ASSIGN_OR { $$ = $1; $$.op = kOpAssignOr; }
    ;

expression
    : assignment_expression { $$ = $1; }
    ;

declaration
    : function_prototype DRSL_SEMICOLON {
          parser->DeclareFunction(NodeAs<FunctionNode>($1.node), false);
          $$ = $1;
      }
    | init_declarator_list DRSL_SEMICOLON { $$ = $1; }
    ;

function_prototype
    : function_declarator DRSL_RIGHT_PARENTHESIS { $$ = $1; }
    ;

function_declarator
    : function_header { $$ = $1; }
    | function_header_with_parameters { $$ = $1; }
    ;

function_header_with_parameters
    : function_header parameter_declaration {
          $$ = $1;
          AppendStatement(NodeAs<FunctionNode>($1.node)->Parameters(), $2.node);
      }
    | function_header_with_parameters DRSL_COMMA parameter_declaration {
          $$ = $1;
          AppendStatement(NodeAs<FunctionNode>($1.node)->Parameters(), $3.node);
      }
    ;

function_header
    : fully_specified_type DRSL_IDENTIFIER DRSL_LEFT_PARENTHESIS {
          FunctionNode* function = parser->NewFunctionNode(kNodeFunction, $2.token, $3.token);
          function->type = ShaderParser::TypeFromSpecifier($1.specifier);
          parser->CheckParameter(function, true);
          $$.node = function;
      }
    ;

parameter_declarator
    : type_specifier DRSL_IDENTIFIER { $$.node = MakeParameter(parser, $1.specifier, $2.token, $1.token); }
    | type_specifier DRSL_IDENTIFIER array_specifier {
          TypeSpecifier specifier = $1.specifier;
          specifier.arraySize = $3.specifier.arraySize;
          /* A parameter array needs a size of its own: no target declares one without. */
          if (specifier.arraySize == 0) {
              parser->Report(static_cast<int32_t>($2.token.line), static_cast<int32_t>($2.token.column),
                             "array size must be larger than 0.");
          } else if (specifier.arraySize == -1) {
              parser->Report(static_cast<int32_t>($2.token.line), static_cast<int32_t>($2.token.column),
                             "array size is required for parameters.");
          }
          $$.node = MakeParameter(parser, specifier, $2.token, $1.token);
      }
    ;

parameter_declaration
    : type_qualifier parameter_declarator {
          $$ = $2;
          NodeAs<VariableNode>($2.node)->type.qualifiers = $1.specifier.qualifiers;
          parser->CheckParameter($2.node, false);
      }
    | parameter_declarator {
          $$ = $1;
          parser->CheckParameter($1.node, false);
      }
    | type_qualifier parameter_type_specifier {
          TypeSpecifier specifier = $2.specifier;
          specifier.qualifiers = $1.specifier.qualifiers;
          Token unnamed = LocationOf($2.token.line, $2.token.column);
          $$.node = MakeParameter(parser, specifier, unnamed, $2.token);
          parser->CheckParameter($$.node, false);
      }
    | parameter_type_specifier {
          Token unnamed = LocationOf($1.token.line, $1.token.column);
          $$.node = MakeParameter(parser, $1.specifier, unnamed, $1.token);
          parser->CheckParameter($$.node, false);
      }
    ;

parameter_type_specifier
    : type_specifier { $$ = $1; }
    ;

init_declarator_list
    : single_declaration { $$ = $1; }
    | init_declarator_list DRSL_COMMA DRSL_IDENTIFIER {
          $$ = $1;
          $$.node = DeclareNext(parser, $1.node, $3.token, nullptr, $3.token);
      }
    | init_declarator_list DRSL_COMMA DRSL_IDENTIFIER DRSL_EQUAL initializer {
          $$ = $1;
          $$.node = DeclareNext(parser, $1.node, $3.token, $5.node, $4.token);
      }
    ;

single_declaration
    : fully_specified_type { $$.node = parser->MakeStructDeclaration($1.specifier); }
    | fully_specified_type DRSL_IDENTIFIER { $$.node = DeclareFirst(parser, $1.specifier, $2.token, nullptr, $2.token); }
    | fully_specified_type DRSL_IDENTIFIER array_specifier {
          TypeSpecifier specifier = $1.specifier;
          specifier.arraySize = $3.specifier.arraySize;
          if (specifier.arraySize == 0) {
              parser->Report(static_cast<int32_t>($2.token.line), static_cast<int32_t>($2.token.column),
                             "array size must be larger than 0.");
          } else if (specifier.arraySize == -1) {
              parser->Report(static_cast<int32_t>($2.token.line), static_cast<int32_t>($2.token.column),
                             "array size is required when the initializer list is omitted.");
          }
          $$.node = DeclareFirst(parser, specifier, $2.token, nullptr, $2.token);
      }
    | fully_specified_type DRSL_IDENTIFIER array_specifier DRSL_EQUAL DRSL_LEFT_BRACE initializer_list DRSL_RIGHT_BRACE {
          TypeSpecifier specifier = $1.specifier;
          specifier.arraySize = $3.specifier.arraySize;
          parser->CheckArrayInitializer(&specifier, NodeAs<BlockNode>($6.node), $2.token);
          $$.node = DeclareFirst(parser, specifier, $2.token, $6.node, $4.token);
      }
    | fully_specified_type DRSL_IDENTIFIER DRSL_EQUAL initializer {
          $$.node = DeclareFirst(parser, $1.specifier, $2.token, $4.node, $3.token);
      }
    ;

fully_specified_type
    : type_specifier { $$ = $1; }
    | type_qualifier type_specifier {
          $$ = $2;
          $$.token = $1.token;
          $$.specifier.qualifiers = $1.specifier.qualifiers;
      }
    ;

type_qualifier
    : single_type_qualifier { $$ = $1; }
    ;

single_type_qualifier
    : storage_qualifier { $$ = $1; }
    ;

storage_qualifier
    : DRSL_CONST {
          $$ = $1;
          $$.specifier = TypeSpecifier::Make(None, kConstructorNone, 0);
          $$.specifier.qualifiers = kQualifierConst;
      }
    ;

type_specifier
    : type_specifier_nonarray { $$ = $1; }
    ;

array_specifier
    : DRSL_LEFT_BRACKET DRSL_RIGHT_BRACKET {
          $$ = $1;
          $$.specifier = TypeSpecifier::Make(None, kConstructorNone, 0);
          $$.specifier.arraySize = -1;
      }
    | DRSL_LEFT_BRACKET DRSL_INT_CONSTANT DRSL_RIGHT_BRACKET {
          $$ = $1;
          $$.specifier = TypeSpecifier::Make(None, kConstructorNone, 0);
          $$.specifier.arraySize = ReadArraySize($2.token.text);
      }
    ;

type_specifier_nonarray
    : DRSL_VOID { $$ = $1; $$.specifier = TypeSpecifier::Make(Void, kConstructorNone, 1); }
    | DRSL_FLOAT { $$ = $1; $$.specifier = TypeSpecifier::Make(Float, kConstructorFloat, 1); }
    | DRSL_INT { $$ = $1; $$.specifier = TypeSpecifier::Make(Int, kConstructorInt, 1); }
    | DRSL_UINT { $$ = $1; $$.specifier = TypeSpecifier::Make(UInt, kConstructorUInt, 1); }
    | DRSL_BOOL { $$ = $1; $$.specifier = TypeSpecifier::Make(Bool, kConstructorBool, 1); }
    | DRSL_FLOAT2 { $$ = $1; $$.specifier = TypeSpecifier::Make(Float, kConstructorFloat2, 2); }
    | DRSL_FLOAT3 { $$ = $1; $$.specifier = TypeSpecifier::Make(Float, kConstructorFloat3, 3); }
    | DRSL_FLOAT4 { $$ = $1; $$.specifier = TypeSpecifier::Make(Float, kConstructorFloat4, 4); }
    | DRSL_INT2 { $$ = $1; $$.specifier = TypeSpecifier::Make(Int, kConstructorInt2, 2); }
    | DRSL_INT3 { $$ = $1; $$.specifier = TypeSpecifier::Make(Int, kConstructorInt3, 3); }
    | DRSL_INT4 { $$ = $1; $$.specifier = TypeSpecifier::Make(Int, kConstructorInt4, 4); }
    | DRSL_UINT2 { $$ = $1; $$.specifier = TypeSpecifier::Make(UInt, kConstructorUInt2, 2); }
    | DRSL_UINT3 { $$ = $1; $$.specifier = TypeSpecifier::Make(UInt, kConstructorUInt3, 3); }
    | DRSL_UINT4 { $$ = $1; $$.specifier = TypeSpecifier::Make(UInt, kConstructorUInt4, 4); }
    | DRSL_FLOAT2X2 { $$ = $1; $$.specifier = TypeSpecifier::Make(Float, kConstructorFloat2x2, 0, 2); }
    | DRSL_FLOAT3X3 { $$ = $1; $$.specifier = TypeSpecifier::Make(Float, kConstructorFloat3x3, 0, 3); }
    | DRSL_FLOAT4X4 { $$ = $1; $$.specifier = TypeSpecifier::Make(Float, kConstructorFloat4x4, 0, 4); }
    | DRSL_TEXTURE2D {
          $$ = $1;
          $$.specifier = TypeSpecifier::Make(Texture, kConstructorNone, 0);
          $$.specifier.textureKind = kTexture2D;
      }
    | DRSL_TEXTURE3D {
          $$ = $1;
          $$.specifier = TypeSpecifier::Make(Texture, kConstructorNone, 0);
          $$.specifier.textureKind = kTexture3D;
      }
    | DRSL_TEXTURECUBE {
          $$ = $1;
          $$.specifier = TypeSpecifier::Make(Texture, kConstructorNone, 0);
          $$.specifier.textureKind = kTextureCube;
      }
    | struct_specifier {
          $$ = $1;
          $$.specifier.structDefinition = true;
      }
    | DRSL_USER_TYPE {
          $$ = $1;
          $$.specifier = TypeSpecifier::Make(Struct, kConstructorNone, 0);
          CopyName($$.specifier.structName, $1.token);
      }
    ;

struct_specifier
    : DRSL_STRUCT DRSL_IDENTIFIER DRSL_LEFT_BRACE struct_declaration_list DRSL_RIGHT_BRACE {
          parser->DefineStruct($2.token, $4.members);
          $$ = $2;
          $$.specifier = TypeSpecifier::Make(Struct, kConstructorNone, 0);
          CopyName($$.specifier.structName, $2.token);
      }
    ;

struct_declaration_list
    : struct_declaration { $$ = $1; }
    | struct_declaration_list struct_declaration {
          $$ = $1;
          for (const StructMemberRecord& member : *$2.members) $$.members->Add(member);
      }
    ;

struct_declaration
    : type_specifier struct_declarator_list DRSL_SEMICOLON {
          $$ = $2;
          for (StructMemberRecord& member : *$2.members) member.specifier = $1.specifier;
      }
    ;

struct_declarator_list
    : struct_declarator {
          $$.members = parser->NewMemberList();
          StructMemberRecord member;
          CopyName(member.name, $1.token);
          member.specifier = $1.specifier;
          member.column = $1.token.column;
          member.line = $1.token.line;
          $$.members->Add(member);
      }
    | struct_declarator_list DRSL_COMMA struct_declarator {
          $$ = $1;
          StructMemberRecord member;
          CopyName(member.name, $3.token);
          member.specifier = $3.specifier;
          member.column = $3.token.column;
          member.line = $3.token.line;
          $$.members->Add(member);
      }
    ;

struct_declarator
    : DRSL_IDENTIFIER {
          $$ = $1;
          $$.specifier = TypeSpecifier::Make(None, kConstructorNone, 0);
      }
    ;

initializer
    : assignment_expression { $$ = $1; }
    ;

initializer_list
    : initializer {
          BlockNode* list = parser->NewBlock(kOpStatementList);
          AppendStatement(list, $1.node);
          $$.node = list;
      }
    | initializer_list DRSL_COMMA initializer {
          $$ = $1;
          AppendStatement(NodeAs<BlockNode>($1.node), $3.node);
      }
    ;

declaration_statement
    : declaration {
          if ($1.node && $1.node->nodeClass == kNodeFunction) {
              parser->ReportAt($1.node, "local function declarations are not allowed.");
          }
          $$ = $1;
      }
    ;

statement
    : compound_statement { $$ = $1; }
    | simple_statement { $$ = $1; }
    ;

simple_statement
    : declaration_statement { $$ = $1; }
    | expression_statement { $$ = $1; }
    | selection_statement { $$ = $1; }
    | iteration_statement { $$ = $1; }
    | jump_statement { $$ = $1; }
    ;

compound_statement
    : DRSL_LEFT_BRACE DRSL_RIGHT_BRACE { $$.node = nullptr; }
    | DRSL_LEFT_BRACE { parser->OpenScope(); } statement_list DRSL_RIGHT_BRACE {
          $$ = $3;
          NodeAs<BlockNode>($3.node)->braced = true;
          parser->LeaveScope();
      }
    ;

statement_no_new_scope
    : compound_statement_no_new_scope { $$ = $1; }
    | simple_statement { $$ = $1; }
    ;

statement_scoped
    : compound_statement { $$ = $1; }
    | { parser->OpenScope(); } simple_statement {
          $$ = $2;
          parser->LeaveScope();
      }
    ;

compound_statement_no_new_scope
    : DRSL_LEFT_BRACE DRSL_RIGHT_BRACE {
          BlockNode* block = parser->NewBlock(kOpStatementList);
          block->braced = true;
          $$.node = block;
      }
    | DRSL_LEFT_BRACE statement_list DRSL_RIGHT_BRACE {
          $$ = $2;
          NodeAs<BlockNode>($2.node)->braced = true;
      }
    ;

statement_list
    : statement {
          BlockNode* list = parser->NewBlock(kOpStatementList);
          AppendStatement(list, $1.node);
          $$.node = list;
      }
    | statement_list statement {
          $$ = $1;
          AppendStatement(NodeAs<BlockNode>($1.node), $2.node);
      }
    ;

expression_statement
    : DRSL_SEMICOLON { $$.node = nullptr; }
    | expression DRSL_SEMICOLON { $$ = $1; }
    ;

selection_statement
    : DRSL_IF DRSL_LEFT_PARENTHESIS expression DRSL_RIGHT_PARENTHESIS selection_rest_statement {
          parser->CheckCondition($3.node);
          IfNode* node = parser->NewNode<IfNode>(Token());
          node->condition = $3.node;
          node->thenStatement = OrEmptyBlock(parser, $5.node);
          node->elseStatement = $5.second;
          $$.node = node;
      }
    ;

selection_rest_statement
    : statement_scoped DRSL_ELSE statement_scoped {
          $$.node = $1.node;
          $$.second = $3.node;
      }
    | statement_scoped {
          $$.node = $1.node;
          $$.second = nullptr;
      }
    ;

condition
    : expression { $$ = $1; }
    | fully_specified_type DRSL_IDENTIFIER DRSL_EQUAL initializer {
          $$.node = parser->DeclareVariable(ShaderParser::TypeFromSpecifier($1.specifier), $2.token, $4.node, $3.token);
      }
    ;

iteration_statement
    : DRSL_WHILE DRSL_LEFT_PARENTHESIS { parser->OpenScope(); } condition DRSL_RIGHT_PARENTHESIS statement_no_new_scope {
          parser->CheckCondition($4.node);
          LoopNode* loop = parser->NewNode<LoopNode>(Token());
          loop->loopKind = kLoopWhile;
          loop->condition = $4.node;
          loop->body = OrEmptyBlock(parser, $6.node);
          $$.node = loop;
          parser->LeaveScope();
      }
    | DRSL_DO statement DRSL_WHILE DRSL_LEFT_PARENTHESIS expression DRSL_RIGHT_PARENTHESIS DRSL_SEMICOLON {
          parser->CheckCondition($5.node);
          LoopNode* loop = parser->NewNode<LoopNode>(Token());
          loop->loopKind = kLoopDoWhile;
          loop->condition = $5.node;
          loop->body = OrEmptyBlock(parser, $2.node);
          $$.node = loop;
      }
    | DRSL_FOR DRSL_LEFT_PARENTHESIS { parser->OpenScope(); } for_init_statement for_rest_statement DRSL_RIGHT_PARENTHESIS statement_no_new_scope {
          LoopNode* loop = parser->NewNode<LoopNode>(Token());
          loop->loopKind = kLoopFor;
          loop->init = $4.node;
          loop->condition = $5.node;
          loop->increment = $5.second;
          loop->body = OrEmptyBlock(parser, $7.node);
          $$.node = loop;
          parser->LeaveScope();
      }
    ;

for_init_statement
    : expression_statement { $$ = $1; }
    | declaration_statement { $$ = $1; }
    ;

conditionopt
    : condition {
          parser->CheckCondition($1.node);
          $$ = $1;
      }
    | %empty { $$.node = nullptr; }
    ;

for_rest_statement
    : conditionopt DRSL_SEMICOLON {
          $$.node = $1.node;
          $$.second = nullptr;
      }
    | conditionopt DRSL_SEMICOLON expression {
          $$.node = $1.node;
          $$.second = $3.node;
      }
    ;

jump_statement
    : DRSL_CONTINUE DRSL_SEMICOLON {
          JumpNode* jump = parser->NewNode<JumpNode>($1.token);
          jump->op = kOpContinue;
          $$.node = jump;
      }
    | DRSL_BREAK DRSL_SEMICOLON {
          JumpNode* jump = parser->NewNode<JumpNode>($1.token);
          jump->op = kOpBreak;
          $$.node = jump;
      }
    | DRSL_RETURN DRSL_SEMICOLON {
          JumpNode* jump = parser->NewNode<JumpNode>($1.token);
          jump->op = kOpReturn;
          parser->CheckReturn(jump);
          $$.node = jump;
      }
    | DRSL_RETURN expression DRSL_SEMICOLON {
          JumpNode* jump = parser->NewNode<JumpNode>($1.token);
          jump->op = kOpReturn;
          jump->value = $2.node;
          parser->CheckReturn(jump);
          $$.node = jump;
      }
    | DRSL_DISCARD DRSL_SEMICOLON {
          if (parser->stage != kStagePixel) {
              parser->Report(static_cast<int32_t>($1.token.line), static_cast<int32_t>($1.token.column),
                             "expression is only allowed in %s shader.", "pixel");
          }
          JumpNode* jump = parser->NewNode<JumpNode>($1.token);
          jump->op = kOpDiscard;
          $$.node = jump;
      }
    ;

translation_unit
    : external_declaration {
          parser->root = parser->NewBlock(kOpStatementList);
          AppendStatement(parser->root, $1.node);
          $$.node = parser->root;
      }
    | translation_unit external_declaration {
          $$ = $1;
          AppendStatement(parser->root, $2.node);
      }
    ;

external_declaration
    : function_definition { $$ = $1; }
    | declaration { $$ = $1; }
    ;

function_definition
    : function_prototype {
          FunctionNode* function = NodeAs<FunctionNode>($1.node);
          parser->DeclareFunction(function, true);
          parser->currentFunction = function;
          parser->OpenScope();
          for (SyntaxNode* parameter : function->Parameters()->children) {
              parser->AddSymbol(NodeAs<VariableNode>(parameter));
          }
          if (strcmp(function->name.c_str(), "main") == 0) {
              parser->DeclareMainInterface(LocationOf(static_cast<uint32_t>(function->line),
                                                      static_cast<uint32_t>(function->column)));
          }
          parser->returnCount = 0;
      } compound_statement_no_new_scope {
          FunctionNode* function = NodeAs<FunctionNode>($1.node);
          function->children.Add($3.node);
          parser->EndFunction();
          parser->LeaveScope();
          $$ = $1;
      }
    ;

%%

namespace ShaderTool {

TypeSpecifier TypeSpecifier::Make(int32_t base, int32_t typeId, int32_t vectorSize, int32_t matrixSize) {
    TypeSpecifier specifier;
    memset(&specifier, 0, sizeof(specifier));
    specifier.base = base;
    specifier.typeId = typeId;
    specifier.textureKind = kTextureNone;
    specifier.vectorSize = vectorSize;
    specifier.matrixSize = matrixSize;
    return specifier;
}

int ShaderParser::Parse() { return sh_parse(this); }

int ShaderParser::NextTerminal() {
    lookahead.Clear();
    lexer.NextToken(&lookahead);
    const int32_t code = lookahead.kind;
    if (code < 256) return code;
    switch (code) {
        case kTokenBool: return DRSL_BOOL;
        case kTokenFloat: return DRSL_FLOAT;
        case kTokenFloat2: return DRSL_FLOAT2;
        case kTokenFloat2x2: return DRSL_FLOAT2X2;
        case kTokenFloat3: return DRSL_FLOAT3;
        case kTokenFloat3x3: return DRSL_FLOAT3X3;
        case kTokenFloat4: return DRSL_FLOAT4;
        case kTokenFloat4x4: return DRSL_FLOAT4X4;
        case kTokenInt: return DRSL_INT;
        case kTokenInt2: return DRSL_INT2;
        case kTokenInt3: return DRSL_INT3;
        case kTokenInt4: return DRSL_INT4;
        case kTokenUInt: return DRSL_UINT;
        case kTokenUInt2: return DRSL_UINT2;
        case kTokenUInt3: return DRSL_UINT3;
        case kTokenUInt4: return DRSL_UINT4;
        case kTokenVoid: return DRSL_VOID;
        case kTokenTexture2D: return DRSL_TEXTURE2D;
        case kTokenTexture3D: return DRSL_TEXTURE3D;
        case kTokenTextureCube: return DRSL_TEXTURECUBE;
        case kTokenUserType: return DRSL_USER_TYPE;
        case kTokenBreak: return DRSL_BREAK;
        case kTokenConst: return DRSL_CONST;
        case kTokenContinue: return DRSL_CONTINUE;
        case kTokenDiscard: return DRSL_DISCARD;
        case kTokenDo: return DRSL_DO;
        case kTokenElse: return DRSL_ELSE;
        case kTokenFor: return DRSL_FOR;
        case kTokenIf: return DRSL_IF;
        case kTokenReturn: return DRSL_RETURN;
        case kTokenStruct: return DRSL_STRUCT;
        case kTokenWhile: return DRSL_WHILE;
        case kTokenBoolConstant: return DRSL_BOOL_CONSTANT;
        case kTokenFloatConstant: return DRSL_FLOAT_CONSTANT;
        case kTokenIdentifier: return DRSL_IDENTIFIER;
        case kTokenIntConstant: return DRSL_INT_CONSTANT;
        case kTokenUIntConstant: return DRSL_UINT_CONSTANT;
        case kTokenDecreaseOp: return DRSL_DECREASE_OP;
        case kTokenIncreaseOp: return DRSL_INCREASE_OP;
        case kTokenLeftShiftOp: return DRSL_LEFT_SHIFT_OP;
        case kTokenRightShiftOp: return DRSL_RIGHT_SHIFT_OP;
        case kTokenGreaterThanEqualOp: return DRSL_GREATER_THAN_EQUAL_OP;
        case kTokenLessThanEqualOp: return DRSL_LESS_THAN_EQUAL_OP;
        case kTokenEqualOp: return DRSL_EQUAL_OP;
        case kTokenNotEqualOp: return DRSL_NOT_EQUAL_OP;
        case kTokenLogicalAndOp: return DRSL_LOGICAL_AND_OP;
        case kTokenLogicalOrOp: return DRSL_LOGICAL_OR_OP;
        case kTokenAssignAdd: return DRSL_ASSIGN_ADD;
        case kTokenAssignAnd: return DRSL_ASSIGN_AND;
        case kTokenAssignDivide: return DRSL_ASSIGN_DIVIDE;
        case kTokenAssignLeftShift: return DRSL_ASSIGN_LEFT_SHIFT;
        case kTokenAssignModulo: return DRSL_ASSIGN_MODULO;
        case kTokenAssignMultiply: return DRSL_ASSIGN_MULTIPLY;
        case kTokenAssignOr: return DRSL_ASSIGN_OR;
        case kTokenAssignRightShift: return DRSL_ASSIGN_RIGHT_SHIFT;
        case kTokenAssignSubtract: return DRSL_ASSIGN_SUBTRACT;
        case kTokenAssignXor: return DRSL_ASSIGN_XOR;
        case kTokenAmpersand: return DRSL_AMPERSAND;
        case kTokenAsterisk: return DRSL_ASTERISK;
        case kTokenCaret: return DRSL_CARET;
        case kTokenColon: return DRSL_COLON;
        case kTokenComma: return DRSL_COMMA;
        case kTokenDash: return DRSL_DASH;
        case kTokenEqual: return DRSL_EQUAL;
        case kTokenExclamation: return DRSL_EXCLAMATION;
        case kTokenPercent: return DRSL_PERCENT;
        case kTokenPeriod: return DRSL_PERIOD;
        case kTokenPlus: return DRSL_PLUS;
        case kTokenQuestion: return DRSL_QUESTION;
        case kTokenSemicolon: return DRSL_SEMICOLON;
        case kTokenSlash: return DRSL_SLASH;
        case kTokenTilde: return DRSL_TILDE;
        case kTokenVerticalBar: return DRSL_VERTICAL_BAR;
        case kTokenLeftBrace: return DRSL_LEFT_BRACE;
        case kTokenLeftBracket: return DRSL_LEFT_BRACKET;
        case kTokenLeftChevron: return DRSL_LEFT_CHEVRON;
        case kTokenLeftParenthesis: return DRSL_LEFT_PARENTHESIS;
        case kTokenRightBrace: return DRSL_RIGHT_BRACE;
        case kTokenRightBracket: return DRSL_RIGHT_BRACKET;
        case kTokenRightChevron: return DRSL_RIGHT_CHEVRON;
        case kTokenRightParenthesis: return DRSL_RIGHT_PARENTHESIS;
        case kTokenReserved: return DRSL_RESERVED;
        default: return SH_UNDEF;  // string literals, "#" and the rest: no terminal
    }
}

}  // namespace ShaderTool
