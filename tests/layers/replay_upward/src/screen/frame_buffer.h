// the frame buffer
