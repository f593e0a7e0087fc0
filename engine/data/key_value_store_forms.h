// The text and binary carriers of key-value stores: node attributes, array nodes, the
// one-line compact text and the binary block. The forms are KeyValueStore members.
#pragma once

#include "engine/core/string.h"
#include "engine/data/key_value_store.h"

// Resolves the backslash escapes EscapeString writes (backspace, tab, newline, carriage
// return, double quote, backslash); any other backslash is kept as it is. Null for a null
// text or no memory; the caller releases the result with free.
char* UnescapeString(const char* text);

// The outer layer of the compact text: '|', ';', '"' and '\' become "|VB|", "|SC|", "|Q|"
// and "|BS|", so that the text holds none of the last three.
String KeyValueStoreEncodeCompactText(const char* text);
// Reverses the encoding in one left-to-right pass. Texts written before '|' was encoded
// read the same, except where a value held one of the four codes itself.
String KeyValueStoreDecodeCompactText(const char* text);
