; loopupper: loop.inc in the upper 32K, which the ULA never contends: as
; fast in every frame as an uncontended machine runs it. Load it at 40000.

        org 40000
        include "loop.inc"
