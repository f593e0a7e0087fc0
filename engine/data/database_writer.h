// The file forms of a database beside the XML reader: the XML text a database is saved as
// (DMDatabase::SerializeToXml, SaveToFile, Save) and the read-only CSV form (LoadCsvFile).
#pragma once

#include "engine/core/buffer.h"
#include "engine/data/data_manager.h"

// Storage of a new text buffer (the fallback when that much cannot be had); it doubles
// on demand.
enum { DM_WRITER_BUFFER_SIZE = 16384, DM_WRITER_FALLBACK_SIZE = 88 };

// Longest CSV field a node value keeps.
enum { DM_CSV_FIELD_SIZE = 4095 };

// Keys the writer takes without a report: a letter, then letters, digits, '-', '.' or '_'.
bool DMIsValidValueKey(const char* key);

// Names the XML reader reads back as attribute names: letters, digits (not first), '-',
// '.', ':' and '_'. The writer leaves out pairs whose key fails this, since one such pair
// would make the whole file unreadable.
bool DMIsReadableAttributeName(const char* key);

// Appends text as the inside of a double-quoted attribute value, escaped so that the
// reader gives the same text back: '&' "&amp;", '"' "&quot;", backslash, line feed,
// carriage return and tab as \\ \n \r \t, and a "![CDATA[" inside the text broken by a
// dropped "\_" pair. False when the buffer cannot grow.
bool DMAppendEscapedValue(dr_buffer_t* buffer, const char* text);
