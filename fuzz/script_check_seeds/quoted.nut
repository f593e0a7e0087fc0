local s = "a-5 = 1"; // a-5 = 1
