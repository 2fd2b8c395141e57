tarnvale-input 1
set seed 3
window 540 960
@400
p d 1 95 888
@402
p u 1 95 888
@440
p d 1 482 450
@442
p u 1 482 450
@480
p d 1 270 857
@482
p u 1 270 857
end 700
