class A { function f() { while (x) { y(); } } }
local t = { a = function() { do x(); while (0) } };
