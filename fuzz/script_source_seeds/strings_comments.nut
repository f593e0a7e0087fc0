text <- @"while (1)
{ ""q"" }"; c <- 'x'; s <- "a\" while (x) {}"; // while (1) {}
# do
/* for (;;) */ while (f(")")) ;
