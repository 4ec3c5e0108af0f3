// the headless backend
