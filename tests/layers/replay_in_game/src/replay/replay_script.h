// the replay script
