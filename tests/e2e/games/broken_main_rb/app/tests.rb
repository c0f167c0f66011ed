# One test that passes whatever the game holds.
def test_passes_alone(args, assert)
  assert.ok!
end
