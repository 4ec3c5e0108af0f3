// the picture file
