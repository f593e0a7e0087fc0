for (local i = 0; i < 3; i++) print(i); foreach (k, v in {a = 1}) {}
