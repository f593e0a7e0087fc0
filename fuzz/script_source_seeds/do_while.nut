local n = 0; do { n++; } while (n < 5); done <- n;
