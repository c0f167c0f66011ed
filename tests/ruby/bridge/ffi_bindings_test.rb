# The runner defines the real native bindings over a scratch game directory
# that is also the root of the virtual file system: what Ruby writes there it
# can read back through the same paths.
class FfiBindingsTest < HvTest
  def test_written_files_read_back_through_the_virtual_file_system
    file = FFI::File.new
    assert_equal true, file.write('data/save.txt', 'one')
    assert_equal true, file.append('data/save.txt', ' two')
    assert_equal 'one two', file.read('data/save.txt')
    assert_equal true, file.path_exists('data')
    assert file.mtime('data/save.txt') > 0
    assert_equal file.get_game_dir, file.get_base_dir
  end

  def test_writes_outside_the_game_directory_are_refused
    assert_equal false, FFI::File.new.write('../outside.txt', 'x')
    assert_equal false, FFI::File.new.write_root('/tmp/outside.txt', 'x')
  end

  def test_no_window_in_tests
    assert_equal [0.0, 0.0], FFI::Misc.new.device_size
    assert_nil FFI::Misc.new.set_window_title('ignored')
  end

  def test_iteration_helpers_and_the_parser_are_there
    assert_equal [2, 4], Fn.map([1, 2]) { |x| x * 2 }
    assert_equal 'Syntax OK', FFI::MRB.new.parse('def tick args; end')
    assert FFI::MRB.new.parse('def tick(').start_with?('line 1:')
  end
end
