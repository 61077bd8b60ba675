; Survey points with the plug-in `main`: register the application name of the
; point data, make survey points, read them back and toggle the flag in USERI1.
; Run: bash scripts/run-example.sh

(progn (princ "\n-- application name of the survey point data\n") (princ))
(regapp "SARVIK_PUNTEN")
(tblsearch "APPID" "SARVIK_PUNTEN")

(progn (princ "\n-- three survey points: layer, (unused), colour, position, code, height, station, number\n") (princ))
(m_punt "PUNTEN" "" 1 '(152340.25 171220.5 14.32) "BOOM" "14.3200" "ST1" "1001")
(setq p1 (cdr (assoc 5 (entget (entlast)))))
(m_punt "PUNTEN" "" 3 '(152345.8 171225.1) "PUT" "13.9800" "ST1" "1002")
(setq p2 (cdr (assoc 5 (entget (entlast)))))
(m_punt "PUNTEN" "" 5 '(152350.0 171230.0 14.05) "PAAL" "14.0500" "ST2" "1003")

(progn (princ "\n-- the last point as the drawing holds it, with its xdata (height, number, code, station)\n") (princ))
(entget (entlast) '("SARVIK_PUNTEN"))
(cdr (assoc 10 (entget (entlast))))
(cadr (assoc -3 (entget (entlast) '("SARVIK_PUNTEN"))))

(progn (princ "\n-- midpoint of two positions\n") (princ))
(mpt_3d '(152340.25 171220.5 14.32) '(152345.8 171225.1))

(progn (princ "\n-- a faulty argument: a message and no point\n") (princ))
(m_punt "PUNTEN" "" 1 152340.25 "BOOM" "14.3200" "ST1" "1004")
(m_punt)

(progn (princ "\n-- the flag in USERI1\n") (princ))
(get_sarvik_s)
(set_sarvik_s 1)
(get_sarvik_s)
(set_sarvik_s 2.5)
(get_sarvik_s)
(set_sarvik_s 0)
(get_sarvik_s)
