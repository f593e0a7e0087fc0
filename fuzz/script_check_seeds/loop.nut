x <- 1;
function F() { for (local i = 0; i < 3; i++) x += i; return x; }
