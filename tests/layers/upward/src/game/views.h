// the views of the game
