; loopcontended: loop.inc in contended RAM, every fetch of its code and its
; flag waiting for the ULA while it draws the screen. Load it at 25000.

        org 25000
        include "loop.inc"
