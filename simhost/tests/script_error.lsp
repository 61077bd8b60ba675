(setq a 1)

(car a)
(princ "never")
