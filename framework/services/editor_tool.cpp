#include "framework/services/editor_tool.h"

String JoinWithCommas(const Array<String>& texts) {
    String joined;
    for (int i = 0; i < texts.Count(); i++) joined.AppendFormat("%s,", texts[i].c_str());
    if (joined.IsEmpty()) return joined;
    return joined.Substring(0, joined.Length() - 1);
}
