# A test that passes whatever the game holds: the run must still fail, the
# folder has no app/main.rb.
def test_passes_alone(args, assert)
  assert.ok!
end
