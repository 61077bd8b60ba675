; A surveyor's day with the plug-in `main`, after the survey itself: the points
; (written by survey_day_data, run before this script) become a surface with its
; ditch and boundary, then contours, elevation bands and limits, volumes against
; a design level and a design surface, a check of a small map network and one
; ETRS89 position in Lambert 72.
; Run: bash scripts/run-example.sh (the drawing is saved as DXF).

(progn
  (princ "\n-- survey points made with m_punt: ")
  (princ (sslength (ssget "X" '((0 . "POINT") (8 . "PUNTEN")))))
  (princ " on layer PUNTEN, ")
  (princ (sslength (ssget "X" '((0 . "POINT") (8 . "ONTWERP")))))
  (princ " design points on layer ONTWERP\n")
  (princ))

(progn
  (princ "\n-- surface TERREIN from the points, the ditch bottom and the boundary as breaklines, sides up to 25 m")
  (adsfunc 25.0 9 "TERREIN" (ssget "X" '((0 . "POINT") (8 . "PUNTEN"))) breaklines boundary)
  (princ "\nfaces: ")
  (princ (sslength (ssget "X" '((0 . "3DFACE") (8 . "TERREIN")))))
  (princ "\n")
  (princ))

(progn
  (princ "\n-- the field path measured later, forced into the surface with sarvik_surface")
  (sarvik_surface 25.0 9 "TERREIN" path boundary)
  (setq faces (ssget "X" '((0 . "3DFACE") (8 . "TERREIN"))))
  (princ "faces: ")
  (princ (sslength faces))
  (princ "\n")
  (princ))

(progn
  (princ "\n-- limits of the surface picked by one of its faces")
  (sim:answer (list (ssname faces 0) (cdr (assoc 10 (entget (ssname faces 0))))))
  (setq limits (get_surface_limits))
  (princ "\nx ") (princ (rtos (nth 2 limits) 2 2)) (princ " to ") (princ (rtos (nth 3 limits) 2 2))
  (princ ", y ") (princ (rtos (nth 4 limits) 2 2)) (princ " to ") (princ (rtos (nth 5 limits) 2 2))
  (princ ", heights ") (princ (rtos (nth 6 limits) 2 2)) (princ " to ") (princ (rtos (nth 7 limits) 2 2))
  (princ " m\n")
  (princ))

(progn
  (princ "\n-- contours every 0.25 m (LWPOLYLINEs on layer 0 at their level)")
  (hoogtelijnen "TERREIN" "" faces 0.25 0)
  (princ "\ncontours: ")
  (princ (sslength (ssget "X" '((0 . "LWPOLYLINE") (8 . "0")))))
  (princ "\n")
  (princ))

(progn
  (princ "\n-- elevation bands of 0.5 m (3DFACEs on the layers ELEV_<top of the band in cm>)")
  (elevation_map 0.5 "TERREIN" "")
  (princ "\nband faces: ")
  (princ (sslength (ssget "X" '((0 . "3DFACE") (8 . "ELEV_*")))))
  (princ ", of which in the band up to 14.00 m: ")
  (princ (sslength (ssget "X" '((0 . "3DFACE") (8 . "ELEV_1400")))))
  (princ "\n")
  (princ))

(progn
  (princ "\n-- design platform ONTWERP from its points, sloping 0.4 % east and 0.2 % north")
  (adsfunc 50.0 9 "ONTWERP" (ssget "X" '((0 . "POINT") (8 . "ONTWERP"))) nil nil)
  (setq design (ssget "X" '((0 . "3DFACE") (8 . "ONTWERP"))))
  (princ "\nfaces: ")
  (princ (sslength design))
  (princ "\n")
  (princ))

(progn
  (princ "\n-- areas and volumes of TERREIN on a 1 m grid (cut: terrain above, fill: terrain below)")
  (princ "\nplan area ")
  (princ (rtos (car (opp_vlak 9 faces)) 2 1))
  (princ " m2, area in space ")
  (princ (rtos (car (opp_model 9 faces)) 2 1))
  (princ " m2")
  (setq v (vol_vlak_model 9 faces 0 14.0 1.0 nil boundary))
  (princ "\nagainst the level 14.00 m inside the boundary:    cut ")
  (princ (rtos (car v) 2 1)) (princ " m3 (") (princ (nth 1 v)) (princ " points), fill ")
  (princ (rtos (nth 2 v) 2 1)) (princ " m3 (") (princ (nth 3 v)) (princ " points)")
  (setq v (vol_model_model 9 faces design 0 0.0 1.0 nil boundary))
  (princ "\nagainst the design platform inside the boundary: cut ")
  (princ (rtos (car v) 2 1)) (princ " m3 (") (princ (nth 1 v)) (princ " points), fill ")
  (princ (rtos (nth 2 v) 2 1)) (princ " m3 (") (princ (nth 3 v)) (princ " points)\n")
  (princ))

(progn
  (princ "\n-- GRB check of three parcel lines on layer GRB_PERCEEL")
  (entmake '((0 . "LWPOLYLINE") (8 . "GRB_PERCEEL") (6 . "CONTINUOUS") (90 . 3) (70 . 0)
             (10 152030.0 171030.0) (10 152080.0 171030.0) (10 152080.0 171070.0)))
  (entmake '((0 . "LWPOLYLINE") (8 . "GRB_PERCEEL") (6 . "CONTINUOUS") (90 . 3) (70 . 0)
             (10 152080.0 171070.0) (10 152030.0 171070.0) (10 152030.0 171030.2)))
  (entmake '((0 . "LWPOLYLINE") (8 . "GRB_PERCEEL") (6 . "CONTINUOUS") (90 . 2) (70 . 0)
             (10 152055.0 171020.0) (10 152055.0 171080.0)))
  (princ "\npseudo nodes (two lines end there): ")
  (princ (Sarvik_GRB_pseudo "GRB_PERCEEL" "CONTINUOUS" 0.01))
  (princ "\ncrossings: ")
  (princ (Sarvik_GRB_kruisend "GRB_PERCEEL"))
  (princ "\ngap between 0.05 m and 0.5 m at: ")
  (princ (car (car (Sarvik_GRB_gap "GRB_PERCEEL" 0.05 0.5))))
  (princ "\n")
  (princ))

(progn
  (princ "\n-- ETRS89 50.85 N 4.43 E, 100 m, in Lambert 72 beside the survey's origin")
  (setq p (ETRS89_BD72 50.85 4.43 100.0))
  (princ "\nx ") (princ (rtos (car p) 2 3)) (princ ", y ") (princ (rtos (nth 1 p) 2 3))
  (princ ", H ") (princ (rtos (nth 2 p) 2 3))
  (princ "\nsurvey origin x 152000.000, y 171000.000\n")
  (princ))
