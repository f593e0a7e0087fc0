/* The shader preprocessor's directive grammar: lines that are not directives,
   the directives, and the "#if" expressions with their evaluation. Token numbers
   are the lexer's token kinds, so any other kind the lexer returns is not a
   token of this grammar and ends the parse with "syntax error". */

%define api.pure full
%define api.prefix {pp_}
%define api.value.type {ShaderTool::PreprocessorSemantic}
%param {ShaderTool::Preprocessor* pp}

%code requires {
#include "engine/shader_compiler/preprocessor.h"
}

%code {
static int pp_lex(PP_STYPE* semantic, ShaderTool::Preprocessor* pp) { return pp->Lex(semantic); }

static void pp_error(ShaderTool::Preprocessor* pp, const char* message) { pp->ReportAtLastToken(message); }
}

%token PP_DEFINE 288
%token PP_ELIF 289
%token PP_ELSE 290
%token PP_ENDIF 291
%token PP_IF 292
%token PP_INCLUDE 293
%token PP_FLOAT_CONSTANT 295
%token PP_IDENTIFIER 296
%token PP_INT_CONSTANT 297
%token PP_STRING_LITERAL 298
%token PP_GREATER_THAN_EQUAL_OP 304
%token PP_LESS_THAN_EQUAL_OP 306
%token PP_EQUAL_OP 307
%token PP_NOT_EQUAL_OP 308
%token PP_LOGICAL_AND_OP 309
%token PP_LOGICAL_OR_OP 310
%token PP_DEFINED_OP 323
%token PP_ASTERISK 324
%token PP_COMMA 326
%token PP_DASH 327
%token PP_EXCLAMATION 329
%token PP_HASH 332
%token PP_PLUS 333
%token PP_SLASH 336
%token PP_LEFT_CHEVRON 340
%token PP_LEFT_PARENTHESIS 341
%token PP_RIGHT_CHEVRON 344
%token PP_RIGHT_PARENTHESIS 345
%token PP_NON_PREPROCESSOR_LINE 346
%token PP_RESERVED 347

%start translation_unit

%%

/* One declaration after another; the empty start covers the single one. */
translation_unit
    : %empty
    | translation_unit declaration
    ;

declaration
    : directive_declaration
    | non_preprocessor_line
    ;

non_preprocessor_line
    : PP_NON_PREPROCESSOR_LINE { pp->CopyLine($1.lineStart, $1.lineEnd); }
    ;

directive_declaration
    : define_directive_declaration
    | elif_directive_declaration
    | else_directive_declaration
    | endif_directive_declaration
    | if_directive_declaration
    | include_declaration
    ;

define_directive_declaration
    : PP_HASH PP_DEFINE PP_IDENTIFIER { pp->Define($3.value, ShaderTool::PreprocessorValue::Int(0), false); }
    | PP_HASH PP_DEFINE PP_IDENTIFIER PP_STRING_LITERAL { pp->Define($3.value, $4.value, true); }
    | PP_HASH PP_DEFINE PP_IDENTIFIER expression { pp->Define($3.value, $4.value, false); }
    ;

elif_directive_declaration
    : PP_HASH PP_ELIF expression { pp->Elif($2.value, $3.value); }
    ;

else_directive_declaration
    : PP_HASH PP_ELSE { pp->Else($2.value); }
    ;

endif_directive_declaration
    : PP_HASH PP_ENDIF { pp->Endif($2.value); }
    ;

if_directive_declaration
    : PP_HASH PP_IF expression { pp->If($2.value, $3.value); }
    ;

include_declaration
    : PP_HASH PP_INCLUDE PP_STRING_LITERAL { pp->Include($2.value, $3.value.text); }
    | PP_HASH PP_INCLUDE constant { pp->IncludeByMacro($2.value, $3.value); }
    ;

expression
    : logical_or_expression { $$ = $1; }
    ;

logical_or_expression
    : logical_and_expression { $$ = $1; }
    | logical_or_expression PP_LOGICAL_OR_OP logical_and_expression
        { $$.value = pp->Binary(PP_LOGICAL_OR_OP, $2.value, $1.value, $3.value); }
    ;

logical_and_expression
    : equality_expression { $$ = $1; }
    | logical_and_expression PP_LOGICAL_AND_OP equality_expression
        { $$.value = pp->Binary(PP_LOGICAL_AND_OP, $2.value, $1.value, $3.value); }
    ;

equality_expression
    : relational_expression { $$ = $1; }
    | equality_expression PP_EQUAL_OP relational_expression
        { $$.value = pp->Binary(PP_EQUAL_OP, $2.value, $1.value, $3.value); }
    | equality_expression PP_NOT_EQUAL_OP relational_expression
        { $$.value = pp->Binary(PP_NOT_EQUAL_OP, $2.value, $1.value, $3.value); }
    ;

relational_expression
    : additive_expression { $$ = $1; }
    | relational_expression PP_LEFT_CHEVRON additive_expression
        { $$.value = pp->Binary(PP_LEFT_CHEVRON, $2.value, $1.value, $3.value); }
    | relational_expression PP_RIGHT_CHEVRON additive_expression
        { $$.value = pp->Binary(PP_RIGHT_CHEVRON, $2.value, $1.value, $3.value); }
    | relational_expression PP_LESS_THAN_EQUAL_OP additive_expression
        { $$.value = pp->Binary(PP_LESS_THAN_EQUAL_OP, $2.value, $1.value, $3.value); }
    | relational_expression PP_GREATER_THAN_EQUAL_OP additive_expression
        { $$.value = pp->Binary(PP_GREATER_THAN_EQUAL_OP, $2.value, $1.value, $3.value); }
    ;

additive_expression
    : multiplicative_expression { $$ = $1; }
    | additive_expression PP_PLUS multiplicative_expression
        { $$.value = pp->Binary(PP_PLUS, $2.value, $1.value, $3.value); }
    | additive_expression PP_DASH multiplicative_expression
        { $$.value = pp->Binary(PP_DASH, $2.value, $1.value, $3.value); }
    ;

multiplicative_expression
    : unary_expression { $$ = $1; }
    | multiplicative_expression PP_ASTERISK unary_expression
        { $$.value = pp->Binary(PP_ASTERISK, $2.value, $1.value, $3.value); }
    | multiplicative_expression PP_SLASH unary_expression
        { $$.value = pp->Binary(PP_SLASH, $2.value, $1.value, $3.value); }
    ;

unary_expression
    : postfix_expression { $$ = $1; }
    | PP_DEFINED_OP PP_LEFT_PARENTHESIS PP_IDENTIFIER PP_RIGHT_PARENTHESIS { $$.value = pp->Defined($3.value); }
    | PP_DASH unary_expression { $$.value = pp->Unary(PP_DASH, $1.value, $2.value); }
    | PP_EXCLAMATION unary_expression { $$.value = pp->Unary(PP_EXCLAMATION, $1.value, $2.value); }
    ;

postfix_expression
    : primary_expression { $$ = $1; }
    | function_call { $$ = $1; }
    ;

function_call
    : function_call_header_with_parameters PP_RIGHT_PARENTHESIS { $$.value = pp->CloseCall($1.call, $1.value); }
    | function_call_header_no_parameters PP_RIGHT_PARENTHESIS { $$.value = pp->CloseCall($1.call, $1.value); }
    ;

function_call_header_no_parameters
    : function_call_header { $$ = $1; }
    ;

function_call_header_with_parameters
    : function_call_header PP_STRING_LITERAL { $$ = $1; pp->AddArgument($1.call, $2.value); }
    | function_call_header logical_or_expression { $$ = $1; pp->AddArgument($1.call, $2.value); }
    | function_call_header_with_parameters PP_COMMA PP_STRING_LITERAL { $$ = $1; pp->AddArgument($1.call, $3.value); }
    | function_call_header_with_parameters PP_COMMA logical_or_expression
        { $$ = $1; pp->AddArgument($1.call, $3.value); }
    ;

function_call_header
    : PP_IDENTIFIER PP_LEFT_PARENTHESIS { $$ = $1; $$.call = pp->OpenCall(); }
    ;

primary_expression
    : constant { $$.value = pp->Resolve($1.value, true); }
    | PP_LEFT_PARENTHESIS expression PP_RIGHT_PARENTHESIS { $$ = $2; }
    ;

constant
    : PP_FLOAT_CONSTANT { $$ = $1; }
    | PP_IDENTIFIER { $$ = $1; }
    | PP_INT_CONSTANT { $$ = $1; }
    ;

%%

int ShaderTool::Preprocessor::Parse() { return pp_parse(this); }
