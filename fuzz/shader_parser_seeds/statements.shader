void main() {
    int i = 0;
    uint u = 3u;
    float x = 1.5;
    bool b = true;
    if (b) if (i > 0) x = 2.0; else x = 3.0;
    while (bool again = i < 4) { i++; if (!again) break; }
    do { --i; continue; } while (i >= 0);
    for (int k = 0; k < 8; k += 2) { x *= 0.5; }
    for (;;) { break; }
    {}
    ;
    discard;
    return;
}
