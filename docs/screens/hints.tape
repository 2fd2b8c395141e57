tarnvale-input 1
set seed 3
window 540 960
@400
p d 1 270 520
@402
p u 1 270 520
end 480
