// the high-score table
